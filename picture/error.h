#pragma once

#include <stdexcept>
#include <string>

namespace platform {

// An error that the picture or the classic controls raise while the window
// is built or while it handles an event. what() is the text shown to the
// user; kind() names the sort of error for the start-up failure box
// ("EJPEG", "EFontError").
class Error : public std::runtime_error {
public:
    Error(std::string kind, const std::string& text)
        : std::runtime_error(text), m_kind(std::move(kind))
    {
    }

    const std::string& kind() const { return m_kind; }

private:
    std::string m_kind;
};

} // namespace platform
