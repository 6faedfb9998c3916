// The Qt widgets that stand for the window classes, and the dialog's keyboard interface.
#include <QtGui/QCloseEvent>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QCursor>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QWindow>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QWidget>

#include "platform/internal.h"
#include "platform/qtbridge.h"

namespace platform {
namespace {

// Every widget of the layer knows its window until the window is destroyed.
class WindowWidget {
 public:
  explicit WindowWidget(Window* window) : window_(window) {}
  virtual ~WindowWidget() = default;
  WindowWidget(const WindowWidget&) = delete;
  WindowWidget& operator=(const WindowWidget&) = delete;

  Window* handle() const { return IsLiveWindow(window_) ? window_ : nullptr; }
  void Forget() { window_ = nullptr; }

 private:
  Window* window_;
};

// Tells a held key's repeats from new presses, whichever window each event reaches. X repeats
// a held key as a release and a press with one time stamp; Qt marks the pair as a repeat only
// when the press is queued already as it reads the release, so a pair that comes a little late
// arrives as a fresh press. When a modal window closes on a key's first press, that press
// reaches the window below, which must not act on a key the user pressed in the closed window.
// Only watches: every window's keys pass unchanged.
class KeyRepeatWatch final : public QObject {
 public:
  static constexpr const char* kName = "platform-key-repeat-watch";

  static KeyRepeatWatch* Instance() {
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr) return nullptr;
    auto* watch = application->findChild<KeyRepeatWatch*>(QLatin1String(kName),
                                                         Qt::FindDirectChildrenOnly);
    return watch != nullptr ? watch : new KeyRepeatWatch(application);
  }

  // Whether a key press continues a key held down since an earlier press.
  bool IsRepeat(const QKeyEvent* event) const {
    if (event->isAutoRepeat()) return true;
    // Keys made up by programs may carry no scan code, or no time (X's CurrentTime, 0), and
    // two of them say nothing about a key held in between.
    return event->type() == QEvent::KeyPress && event->nativeScanCode() != 0 &&
           event->timestamp() != 0 && event->nativeScanCode() == releasedCode_ &&
           event->timestamp() == releasedAt_;
  }

  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::KeyRelease) {
      const auto* key = static_cast<const QKeyEvent*>(event);
      releasedCode_ = key->nativeScanCode();
      releasedAt_ = key->timestamp();
    }
    return false;
  }

 private:
  explicit KeyRepeatWatch(QCoreApplication* application) : QObject(application) {
    setObjectName(QLatin1String(kName));
    application->installEventFilter(this);
  }

  quint32 releasedCode_ = 0;
  quint64 releasedAt_ = 0;
};

bool IsKeyRepeat(const QKeyEvent* event) {
  const KeyRepeatWatch* watch = KeyRepeatWatch::Instance();
  return watch != nullptr ? watch->IsRepeat(event) : event->isAutoRepeat();
}

bool IsPushButton(const Window* window) {
  const DWORD type = window->style & BS_TYPEMASK;
  return window->kind == Window::Kind::Button && (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON);
}

// Enter, Esc, F1 and Alt+Space, as the dialog manager handles them before the focused control:
// Enter sends the focused push button's command, or the default command (IDOK unless the
// template names a default button); Esc sends IDCANCEL; F1 the help command ID_HELP;
// Alt+Space opens the system menu.
// Returns whether the key was used. As in Windows, only keys that move about the window turn
// the focus rectangles on (Tab, and Alt here); Enter and Esc do not.
bool HandleDialogKey(Window* dialog, QKeyEvent* event) {
  const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
      if (modifiers != Qt::NoModifier) return false;
      Window* focused = HandleFromWidget(QApplication::focusWidget());
      if (focused != nullptr && focused->kind == Window::Kind::Edit &&
          (focused->style & (ES_MULTILINE | ES_WANTRETURN)) == (ES_MULTILINE | ES_WANTRETURN)) {
        return false;
      }
      if (IsKeyRepeat(event)) return true;
      Window* control = nullptr;
      int id = dialog->defaultId;
      if (focused != nullptr && focused->parent == dialog && IsPushButton(focused)) {
        control = focused;
        id = focused->id;
      } else {
        control = GetDlgItem(dialog, id);
      }
      if (control != nullptr && !control->widget->isEnabled()) return true;
      SendCommand(dialog, id, control);
      return true;
    }
    case Qt::Key_Escape: {
      if (modifiers != Qt::NoModifier) return false;
      if (IsKeyRepeat(event)) return true;
      Window* cancel = GetDlgItem(dialog, IDCANCEL);
      if (cancel != nullptr && !cancel->widget->isEnabled()) return true;
      SendCommand(dialog, IDCANCEL, cancel);
      return true;
    }
    case Qt::Key_F1:
      // A help request reaches the application as its help command.
      if (modifiers != Qt::NoModifier || IsKeyRepeat(event)) return false;
      SendCommand(dialog, static_cast<int>(ID_HELP), nullptr);
      return true;
    case Qt::Key_Space:
      if (modifiers != Qt::AltModifier) return false;
      dialog->keyboardCues = true;
      OpenSystemMenu(dialog, dialog->widget->mapToGlobal(QPoint(0, 0)));
      return true;
    default:
      return false;
  }
}

// Moving a window from its system menu's Move command when the window manager does not do it:
// the arrow keys move the window eight pixels at a time and the mouse drags it; Enter or a
// click ends the move where the window is, Esc puts it back. Other keys wait meanwhile.
class MoveMode final : public QObject {
 public:
  static constexpr const char* kName = "platform-move-mode";

  explicit MoveMode(QWidget* window)
      : QObject(window), window_(window), start_(window->pos()), anchor_(QCursor::pos()) {
    setObjectName(kName);
    QCoreApplication::instance()->installEventFilter(this);
    window_->grabMouse(Qt::SizeAllCursor);
  }

  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::KeyPress: {
        constexpr int kStep = 8;
        switch (static_cast<QKeyEvent*>(event)->key()) {
          case Qt::Key_Left: window_->move(window_->pos() - QPoint(kStep, 0)); break;
          case Qt::Key_Right: window_->move(window_->pos() + QPoint(kStep, 0)); break;
          case Qt::Key_Up: window_->move(window_->pos() - QPoint(0, kStep)); break;
          case Qt::Key_Down: window_->move(window_->pos() + QPoint(0, kStep)); break;
          case Qt::Key_Return:
          case Qt::Key_Enter: Finish(); break;
          case Qt::Key_Escape:
            window_->move(start_);
            Finish();
            break;
          default: break;
        }
        return true;
      }
      case QEvent::KeyRelease:
        return true;
      case QEvent::MouseMove:
        window_->move(start_ + (static_cast<QMouseEvent*>(event)->globalPosition().toPoint() - anchor_));
        return true;
      case QEvent::MouseButtonPress:
        Finish();
        return true;
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
        return true;
      case QEvent::WindowDeactivate:
      case QEvent::Hide:
        Finish();
        return false;
      default:
        return false;
    }
  }

 private:
  void Finish() {
    setObjectName(QString());
    QCoreApplication::instance()->removeEventFilter(this);
    window_->releaseMouse();
    deleteLater();
  }

  QWidget* window_;
  QPoint start_;
  QPoint anchor_;
};

class DialogWidget final : public QWidget, public WindowWidget {
 public:
  DialogWidget(Window* window, QWidget* owner, Qt::WindowFlags flags)
      : QWidget(owner, flags), WindowWidget(window) {
    installEventFilter(this);
  }

  // Keys reach the dialog before the control that has the focus.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress && handle() != nullptr) {
      if (HandleDialogKey(handle(), static_cast<QKeyEvent*>(event))) return true;
    }
    return QWidget::eventFilter(watched, event);
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    if (handle() != nullptr) PaintFromEvent(handle(), event);
  }

  // The window manager's close button and Alt+F4 are the system menu's close command.
  void closeEvent(QCloseEvent* event) override {
    event->ignore();
    if (handle() != nullptr) Deliver(handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
  }

  void contextMenuEvent(QContextMenuEvent* event) override {
    if (handle() != nullptr) OpenSystemMenu(handle(), event->globalPos());
  }

  void changeEvent(QEvent* event) override {
    if (event->type() == QEvent::WindowStateChange) update();
    QWidget::changeEvent(event);
  }
};

class StaticWidget final : public QWidget, public WindowWidget {
 public:
  StaticWidget(Window* window, QWidget* parent) : QWidget(parent), WindowWidget(window) {
    setFocusPolicy(Qt::NoFocus);
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    if (handle() != nullptr) PaintFromEvent(handle(), event);
  }
};

class ButtonWidget final : public QAbstractButton, public WindowWidget {
 public:
  ButtonWidget(Window* window, QWidget* parent) : QAbstractButton(parent), WindowWidget(window) {
    connect(this, &QAbstractButton::clicked, this, [this] {
      Window* self = this->handle();
      if (self != nullptr && self->parent != nullptr) SendCommand(self->parent, self->id, self);
    });
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    if (handle() != nullptr) PaintFromEvent(handle(), event);
  }

  void focusInEvent(QFocusEvent* event) override {
    Window* self = handle();
    if (self != nullptr && self->parent != nullptr &&
        (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason)) {
      self->parent->keyboardCues = true;
    }
    QAbstractButton::focusInEvent(event);
  }
};

// Edit controls are Qt's own editors and paint themselves; no WM_PAINT is made for them.
class LineEditWidget final : public QLineEdit, public WindowWidget {
 public:
  LineEditWidget(Window* window, QWidget* parent) : QLineEdit(parent), WindowWidget(window) {}
};

class TextEditWidget final : public QPlainTextEdit, public WindowWidget {
 public:
  TextEditWidget(Window* window, QWidget* parent) : QPlainTextEdit(parent), WindowWidget(window) {
    setTabChangesFocus(true);
  }
};

}  // namespace

void StartMove(Window* window) {
  if (window == nullptr ||
      window->widget->findChild<QObject*>(QLatin1String(MoveMode::kName),
                                          Qt::FindDirectChildrenOnly) != nullptr) {
    return;  // moving already
  }
  QWindow* handle = window->widget->windowHandle();
  if (handle != nullptr && handle->startSystemMove()) return;
  new MoveMode(window->widget);
}

HWND HandleFromWidget(const QWidget* widget) {
  const auto* known = dynamic_cast<const WindowWidget*>(widget);
  return known != nullptr ? known->handle() : nullptr;
}

void ForgetWidgets(QWidget* widget) {
  if (auto* known = dynamic_cast<WindowWidget*>(widget)) known->Forget();
  for (QWidget* child : widget->findChildren<QWidget*>()) {
    if (auto* known = dynamic_cast<WindowWidget*>(child)) known->Forget();
  }
}

QWidget* CreateDialogWidget(Window* window, QWidget* owner) {
  Qt::WindowFlags flags;
  if ((window->style & WS_CAPTION) == WS_CAPTION) {
    flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if ((window->style & WS_SYSMENU) != 0) {
      flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    }
    if ((window->style & WS_MINIMIZEBOX) != 0) flags |= Qt::WindowMinimizeButtonHint;
    if ((window->style & WS_MAXIMIZEBOX) != 0) flags |= Qt::WindowMaximizeButtonHint;
  } else {
    // No caption: a borderless window, with a taskbar entry of its own unless it is owned.
    flags = (owner != nullptr ? Qt::Dialog : Qt::Window) | Qt::FramelessWindowHint;
  }
  auto* widget = new DialogWidget(window, owner, flags);
  // Watching from the first dialog on, so that the release before a repeat is seen in any
  // window, the file dialogs' too.
  KeyRepeatWatch::Instance();
  // A top-level window without a caption still has a name where the desktop lists windows.
  const QString name = ProgramDisplayName();
  widget->setWindowTitle(window->text.isEmpty() && owner == nullptr && !name.isEmpty() ? name
                                                                                       : window->text);
  widget->setAutoFillBackground(true);
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, QColor(240, 240, 240));  // Windows' dialog face
  palette.setColor(QPalette::WindowText, Qt::black);
  widget->setPalette(palette);
  return widget;
}

QWidget* CreateControlWidget(Window* window, QWidget* parent) {
  QWidget* widget = nullptr;
  switch (window->kind) {
    case Window::Kind::Button: {
      auto* button = new ButtonWidget(window, parent);
      button->setText(window->text);
      button->setFocusPolicy((window->style & WS_TABSTOP) != 0 ? Qt::StrongFocus : Qt::ClickFocus);
      widget = button;
      break;
    }
    case Window::Kind::Edit:
      if ((window->style & ES_MULTILINE) != 0) {
        auto* edit = new TextEditWidget(window, parent);
        edit->setReadOnly((window->style & ES_READONLY) != 0);
        edit->setPlainText(window->text);
        widget = edit;
      } else {
        auto* edit = new LineEditWidget(window, parent);
        edit->setReadOnly((window->style & ES_READONLY) != 0);
        edit->setText(window->text);
        widget = edit;
      }
      widget->setFocusPolicy((window->style & WS_TABSTOP) != 0 ? Qt::StrongFocus : Qt::ClickFocus);
      break;
    case Window::Kind::Static:
    case Window::Kind::Dialog:
      widget = new StaticWidget(window, parent);
      break;
  }
  // The dialog filters every control's keys first.
  widget->installEventFilter(parent);
  return widget;
}

}  // namespace platform
