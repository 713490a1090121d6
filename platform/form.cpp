#include "form.h"

#include <QAction>
#include <QApplication>
#include <QBackingStore>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QRadioButton>

#include "error_box.h"
#include "look.h"
#include "shortcut.h"
#include "base/pages.h"
#include "wayland/floating_size.h"
#include "x11/frame.h"
#include "x11/icon_name.h"
#include "x11/keymap.h"

namespace platform {

TForm::TForm()
    : m_client(new QWidget(this))
{
    // The menu bar and the client area inherit the look from here, whatever
    // a platform theme hands their classes.
    takeClassicLook(*this);
    setCentralWidget(m_client);
    m_client->setAutoFillBackground(true);
    menuBar()->setNativeMenuBar(false);
    qApp->installEventFilter(this);
}

TForm::~TForm() = default;

void TForm::setClientSize(QSize size)
{
    // The layout gives the bar the height it needs at this width, which can
    // be more than its size hint when the bar wraps its frame.
    const int bar = menuBar()->heightForWidth(size.width());
    resize(size.width(), size.height() + (bar > 0 ? bar : menuBar()->sizeHint().height()));
}

void TForm::setClientColour(const QColor& colour)
{
    QPalette p = m_client->palette();
    p.setColor(QPalette::Window, colour);
    p.setColor(QPalette::Button, colour);
    m_client->setPalette(p);
}

void TForm::setClientFont(const QFont& font, const QColor& colour)
{
    m_client->setFont(font);
    QPalette p = m_client->palette();
    p.setColor(QPalette::WindowText, colour);
    p.setColor(QPalette::ButtonText, colour);
    m_client->setPalette(p);
}

QAction* TForm::addMenuCommand(const QString& caption, const QKeySequence& shortcut,
                               std::function<void()> onClick)
{
    auto* action = new QAction(caption, this);
    // The caption stays exactly as given: no shortcut text beside it and no
    // access key (the caption has no '&'). The action keeps the shortcut
    // for a screen reader to tell; the form matches it itself (handleKey).
    action->setShortcut(shortcut);
    action->setShortcutContext(Qt::WindowShortcut);
    action->setShortcutVisibleInContextMenu(false);
    connect(action, &QAction::triggered, this, [onClick = std::move(onClick)] { guarded(onClick); });
    menuBar()->addAction(action);
    addAction(action);
    m_commands.push_back({action, shortcut});
    return action;
}

void TForm::setTabOrder(QWidget* parent, QList<QWidget*> order)
{
    m_tabOrders.insert(parent, std::move(order));
}

void TForm::collectDepthFirst(QWidget* parent, QList<QWidget*>& out) const
{
    for (QWidget* control : m_tabOrders.value(parent)) {
        out.push_back(control);
        if (m_tabOrders.contains(control) && control->isVisibleTo(this))
            collectDepthFirst(control, out);
    }
}

bool TForm::isTabStop(QWidget* control) const
{
    if (m_tabOrders.contains(control) || !control->isVisibleTo(this) || !control->isEnabled())
        return false;
    if (auto* choice = qobject_cast<QRadioButton*>(control))
        return choice->isChecked();
    return true;
}

QWidget* TForm::nextTabStop(QWidget* from, bool forward) const
{
    QList<QWidget*> order;
    collectDepthFirst(m_client, order);
    if (order.isEmpty())
        return nullptr;
    const qsizetype n = order.size();
    qsizetype start = from ? order.indexOf(from) : -1;
    if (start < 0)
        start = forward ? -1 : n;
    for (qsizetype step = 1; step <= n; ++step) {
        const qsizetype i = ((start + (forward ? step : -step)) % n + n) % n;
        if (isTabStop(order[i]))
            return order[i];
    }
    return nullptr;
}

QWidget* TForm::nextSibling(QWidget* from, bool forward) const
{
    if (!from)
        return nullptr;
    const QList<QWidget*> siblings = m_tabOrders.value(from->parentWidget());
    const qsizetype n = siblings.size();
    const qsizetype start = siblings.indexOf(from);
    if (start < 0)
        return nullptr;
    for (qsizetype step = 1; step <= n; ++step) {
        QWidget* candidate = siblings[((start + (forward ? step : -step)) % n + n) % n];
        if (candidate->isVisibleTo(this) && candidate->isEnabled())
            return candidate;
    }
    return nullptr;
}

bool TForm::focusNextPrevChild(bool next)
{
    if (QWidget* target = nextTabStop(focusWidget(), next)) {
        target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    return false;
}

bool TForm::handleKey(QWidget* receiver, QKeyEvent* key)
{
    const KeyPress press{key->key(), key->modifiers(), key->nativeScanCode(),
                         x11::Keymap::groupOfState(key->nativeModifiers())};
    std::shared_ptr<const x11::Keymap> keymap;
    for (const MenuCommand& command : m_commands) {
        const QKeyCombination combination = command.shortcut[0];
        // Only a press with the shortcut's modifiers is worth reading the
        // server's keymap for.
        if (shortcutModifiers(press.modifiers) != combination.keyboardModifiers())
            continue;
        if (!keymap)
            keymap = m_keymap ? m_keymap : x11::Keymap::ofServer();
        if (matchesShortcut(press, combination, keymap.get())) {
            command.action->trigger();
            return true;
        }
    }

    const bool forward = key->key() == Qt::Key_Right || key->key() == Qt::Key_Down;
    const bool backward = key->key() == Qt::Key_Left || key->key() == Qt::Key_Up;
    if ((!forward && !backward) || shortcutModifiers(press.modifiers) != Qt::NoModifier)
        return false;
    QWidget* target = nextSibling(receiver, forward);
    if (!target)
        return false;
    target->setFocus(Qt::OtherFocusReason);
    if (auto* choice = qobject_cast<QRadioButton*>(target); choice && !choice->isChecked())
        choice->setChecked(true);
    return true;
}

bool TForm::eventFilter(QObject* watched, QEvent* event)
{
    const bool key = event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride;
    if (key && watched->isWidgetType()) {
        auto* receiver = static_cast<QWidget*>(watched);
        if (receiver->window() == this) {
            // Qt's shortcut map acts on a press before the press is
            // delivered unless the focused control takes it over. The form
            // takes every press over, so that its shortcuts are matched in
            // handleKey alone: the map would also match a key with a Shift
            // it thinks the key used up.
            if (event->type() == QEvent::ShortcutOverride) {
                event->accept();
                return true;
            }
            return handleKey(receiver, static_cast<QKeyEvent*>(event));
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TForm::closeEvent(QCloseEvent* event)
{
    // The title bar's close button, Alt+F4 and the window manager's close
    // request all end here: they take the one close operation, which leaves
    // the window itself to the shutdown.
    event->ignore();
    Close();
}

void TForm::Close()
{
    // Nothing here may object to closing: there is no unsaved state.
    emit closing();
    QCoreApplication::exit(0);
}

void TForm::showAtDesignedPlace()
{
    move(m_designedPlace);
    x11::setFixedFrame(*this);
    x11::setIconName(*this, QCoreApplication::applicationName());
    // Wayland has no frame hints: the compositor proposes sizes, and the
    // window answers them itself.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        new FloatingSize(*this, size());
    if (QWidget* first = nextTabStop(nullptr, true))
        first->setFocus(Qt::ActiveWindowFocusReason);
    sizeBackingStore();
    show();
    prepareFirstPaint();
}

QBackingStore* TForm::x11BackingStore()
{
    // Only X's store has its image from the moment it has a size (Qt 6.4's
    // Wayland store crashes when asked for it before its first paint).
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    create();
    return backingStore();
}

void TForm::sizeBackingStore()
{
    // X's store is shared memory that the X server makes for it, one round
    // trip. Before show() the server answers at once; after it, the answer
    // waits behind the server's work for the window manager framing the new
    // window. The repaint takes the store as it is when the size already
    // matches.
    if (QBackingStore* store = x11BackingStore())
        store->resize(size());
}

void TForm::prepareFirstPaint()
{
    QBackingStore* store = x11BackingStore();
    if (!store)
        return;
    store->resize(size()); // nothing to do unless the size changed
    // What the store holds before the first paint is never shown: that paint
    // covers the whole window.
    if (QPaintDevice* device = store->paintDevice(); device && device->devType() == QInternal::Image)
        base::writeAhead(*static_cast<QImage*>(device), 0u);
}

} // namespace platform
