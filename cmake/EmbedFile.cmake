# Turns a file into a C++ source that defines one function returning its bytes:
#   cmake -DINPUT=file -DOUTPUT=file.cpp -DHEADER=app/Foo.h -DFUNCTION=FooBytes -P EmbedFile.cmake
# The function has the form  const uint8_t* FUNCTION(size_t* length).
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hexLength)
math(EXPR byteCount "${hexLength} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
# Sixteen bytes a line keeps the generated file readable in a debugger.
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){16})" "\\1\n    " bytes "${bytes}")
get_filename_component(inputName "${INPUT}" NAME)
file(WRITE "${OUTPUT}.tmp"
"// Generated from ${inputName} by EmbedFile.cmake; do not edit.
#include \"${HEADER}\"

namespace {
const uint8_t kBytes[${byteCount}] = {
    ${bytes}
};
} // namespace

const uint8_t* ${FUNCTION}(size_t* length)
{
    *length = sizeof kBytes;
    return kBytes;
}
")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
