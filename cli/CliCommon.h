// Option parsing shared by the jovtool commands that take a window.
#pragma once

#include <cstdint>
#include <string>

// "X,Y,W,H": four decimal whole numbers (a leading '-' allowed, so the caller can say why a
// negative one does not fit). False for anything else.
bool ParseWindowOption(const std::string& text, int64_t out[4]);
