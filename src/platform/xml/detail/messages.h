#pragma once
// The reader's own wording for the parser library's problem reports. Used by xml.cpp only.
#include <string>

struct _xmlError;

namespace vitrine::xml::detail {

// One line of valid UTF-8 saying what is wrong, in our words: names and values taken from the
// document are quoted through log::Quote, and no advice about parser options an author cannot
// set is passed on.
std::string Describe(const _xmlError& error);

}  // namespace vitrine::xml::detail
