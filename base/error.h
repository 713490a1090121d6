#pragma once

#include <new>
#include <stdexcept>
#include <string>

namespace base {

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

// Memory that ran out where an exception would otherwise reach the error
// box (libjpeg's own allocations, Qt's containers, which throw
// std::bad_alloc without asking the new-handler): not an error of the
// program's to show. Does what operator new does: calls the new-handler
// (the program's ends the process with its line), else throws bad_alloc.
[[noreturn]] inline void outOfMemory()
{
    if (const std::new_handler handler = std::get_new_handler())
        handler();
    throw std::bad_alloc();
}

} // namespace base
