// A client of the X server that the program under test draws on: finds the program's window,
// grabs what the screen shows and types keys into the window, with the core protocol alone.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include <QtCore/QByteArray>
#include <QtGui/QImage>

struct xcb_connection_t;

namespace apptest {

struct X11Window {
  std::uint32_t id;
  int x, y, width, height;  // on the root window
};

class X11Session {
 public:
  X11Session();  // connects to $DISPLAY
  ~X11Session();
  X11Session(const X11Session&) = delete;
  X11Session& operator=(const X11Session&) = delete;

  bool Connected() const;
  // A viewable top-level window of the given size, if one is mapped now.
  std::optional<X11Window> FindWindow(int width, int height) const;
  // A viewable top-level window whose _NET_WM_NAME is `name`, if one is mapped now.
  std::optional<X11Window> FindWindowNamed(const QByteArray& name) const;
  // The window that has the keyboard focus now; 0 for none or the root.
  std::uint32_t FocusedWindow() const;
  // The screen's pixels of the window's area, as an RGB32 image; null on failure.
  QImage Grab(const X11Window& window) const;
  // The bytes of the window's property `name` (e.g. "WM_CLASS", "_NET_WM_NAME"), whatever its
  // type; empty when the window has none.
  QByteArray Property(const X11Window& window, const char* name) const;
  // Sends a press and a release of the key with X keysym `keysym` to the window.
  bool SendKey(const X11Window& window, std::uint32_t keysym) const;

 private:
  // The first viewable top-level window that `wanted` accepts.
  std::optional<X11Window> FindTopLevel(const std::function<bool(const X11Window&)>& wanted) const;

  xcb_connection_t* m_connection = nullptr;
  std::uint32_t m_root = 0;
  std::uint8_t m_rootDepth = 0;
};

}  // namespace apptest
