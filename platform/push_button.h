#pragma once

#include <QPushButton>
#include <functional>

namespace platform {

// A standard push button in the system's button colours (not its parent's
// font colour). Its click event is raised on every press: by the mouse, by
// Space, and by Enter, which Qt only gives to buttons in dialogs. It is never
// a default button.
class TButton : public QPushButton {
public:
    explicit TButton(QWidget* parent);

    void setOnClick(std::function<void()> onClick) { m_onClick = std::move(onClick); }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::function<void()> m_onClick;
};

} // namespace platform
