// The input file every command reads, and the picture that info, frames and thumbnail work on: a
// picture file as it stands, or the GIF of a template file, which must pass the window's Open rules
// first. A file that cannot be read, or is too short to hold any picture, is refused here with the
// same words in every command.
#pragma once

#include "cli/Report.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CByteSource;

struct PictureInput
{
    std::string path;
    bool fromTemplate = false;
    std::vector<uint8_t> templateGif; // the template's GIF, when fromTemplate
};

// False with *failure when the file at path cannot be opened or holds fewer bytes than any
// picture's signature or the container's magic: the same words for these in every command,
// before any reader judges the content.
bool CheckInputFile(const std::string& path, Failure* failure);

// Fills *input for the file at path. False with *failure when the file cannot be opened, holds
// fewer bytes than any picture's signature, or is a template the window would refuse.
bool OpenPictureInput(const std::string& path, PictureInput* input, Failure* failure);

// A byte source over the picture: the file mapped, or the template's GIF in memory (the input
// must outlive the source). Throws the library's exceptions.
std::unique_ptr<CByteSource> OpenPictureSource(const PictureInput& input);
