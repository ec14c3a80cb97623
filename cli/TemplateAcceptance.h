// `jovtool info` on a well-formed container also tells whether the document would accept it as
// a template (platform, window and a decodable GIF of the platform's size).
#pragma once

#include <string>

struct TemplateAcceptance
{
    bool accepted = false;
    std::string reason; // why not
};

TemplateAcceptance CheckTemplateAcceptance(const std::string& path);
