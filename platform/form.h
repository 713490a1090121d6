#pragma once

// The form: a top-level window with a one-line menu bar and, below it, a
// client area in which the controls lie at fixed pixel positions. It gives the
// window the classic desktop's behaviour that Qt does not have by itself:
//
// - one close operation for every way of closing (menu, shortcut, title bar,
//   window manager): nothing is asked, the event loop ends, the window stays
//   until it is destroyed;
// - Tab walks the window's tab order depth first, a radio button being a stop
//   only while it is selected, containers and hidden controls never;
// - the arrow keys move among the visible windowed siblings of the focused
//   control in their parent's tab order, wrapping, and select a radio button
//   they arrive at (a container they arrive at holds the focus itself);
// - a Ctrl+Q style menu shortcut is the key that types its letter in the
//   active keyboard group or, in a group that has no key for the letter (a
//   Russian or Hebrew one), the key in the letter's US position; exactly
//   Shift, Ctrl and Alt count, so a held Super changes nothing and
//   Ctrl+Shift+Q is no Ctrl+Q (shortcut.h);
// - a fixed frame that can still be maximised.

#include <QKeySequence>
#include <QList>
#include <QMainWindow>
#include <QHash>
#include <QPoint>
#include <QSize>
#include <functional>
#include <memory>

class QAction;
class QBackingStore;

namespace platform {

namespace x11 {
class Keymap;
}

class TForm : public QMainWindow {
    Q_OBJECT

public:
    TForm();
    ~TForm() override;

    // The client area: the parent of every control of the form.
    QWidget* clientArea() const { return m_client; }

    void setCaption(const QString& caption) { setWindowTitle(caption); }
    // Outer top-left corner of the frame on the screen; taken as it is.
    void setDesignedPlace(QPoint topLeft) { m_designedPlace = topLeft; }
    // Size of the client area below the menu bar.
    void setClientSize(QSize size);
    // The client area's colour and font; controls without their own take them.
    void setClientColour(const QColor& colour);
    void setClientFont(const QFont& font, const QColor& colour);

    // Puts a command directly on the menu bar. Its shortcut matches only with
    // exactly its modifiers held, whichever control has the focus.
    QAction* addMenuCommand(const QString& caption, const QKeySequence& shortcut,
                            std::function<void()> onClick);

    // The keymap the shortcuts are matched with: by default the X server's,
    // read at each press that needs it (the layout may have changed since);
    // a fixed one replaces it.
    void setKeymap(std::shared_ptr<const x11::Keymap> keymap) { m_keymap = std::move(keymap); }

    // The windowed children of `parent` (the client area or a container) in
    // their tab order.
    void setTabOrder(QWidget* parent, QList<QWidget*> order);
    // The next (or previous) tab stop after `from` in the window's depth-first
    // tab order, wrapping; `from` may be null to start at the beginning.
    QWidget* nextTabStop(QWidget* from, bool forward) const;
    // The visible windowed sibling next to `from` in its parent's tab order.
    QWidget* nextSibling(QWidget* from, bool forward) const;

    // Asks whether the window may close (it always may) and ends the event
    // loop. The window is neither hidden nor destroyed here.
    void Close();

signals:
    // Raised by the close operation just before it ends the event loop: the
    // one sign of it that the window's tests can watch without a loop to end.
    void closing();

public:
    // Shows the window at its designed place with the focus on the first tab
    // stop.
    void showAtDesignedPlace();

protected:
    // Called once the window is shown: the window manager takes milliseconds
    // to frame and map a new window, and meanwhile the memory its first paint
    // writes is made ready. The form writes its backing store (made at the
    // window's size before show()) once over; a form with controls that keep
    // memory of their own (a picture's bitmap) prepares them too, first.
    virtual void prepareFirstPaint();

    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The backing store on X, made with the native window if need be; null
    // elsewhere.
    QBackingStore* x11BackingStore();
    void sizeBackingStore();
    bool handleKey(QWidget* receiver, QKeyEvent* key);
    void collectDepthFirst(QWidget* parent, QList<QWidget*>& out) const;
    bool isTabStop(QWidget* control) const;

    struct MenuCommand {
        QAction* action;
        QKeySequence shortcut;
    };

    QWidget* m_client;
    QPoint m_designedPlace;
    QList<MenuCommand> m_commands;
    QHash<QWidget*, QList<QWidget*>> m_tabOrders;
    std::shared_ptr<const x11::Keymap> m_keymap;
};

} // namespace platform
