// The template tool's window program.
#include "app/window/TemplateToolApp.h"

int main(int argc, char** argv)
{
    CTemplateToolApp app;
    return app.Run(argc, argv);
}
