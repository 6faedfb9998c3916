/*
 * Implements X11Session over xcb. The constructor connects to $DISPLAY and records the root window
 * and root depth of the chosen screen. Each query first checks Connected, so a failed connection
 * gives empty results and no further requests. FindWindow and FindWindowNamed both go through
 * FindTopLevel, which walks the root's children and builds X11Window values in root coordinates.
 * Grab, Property and SendKey then take such a value. Each request is a blocking request/reply
 * pair, and each reply is wrapped by Own so it is freed on every return path.
 */
#include "x11_session.h"

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

#include <xcb/xcb.h>

namespace apptest {
namespace {

// Replies of xcb are malloc'd by the library and freed by the caller.
template <class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;
// A null reply from a failed request gives an empty Reply, which callers test with `!`.
template <class T>
Reply<T> Own(T* reply) {
  return Reply<T>(reply, &std::free);
}

}  // namespace

// xcb_connect fills this with the screen that $DISPLAY names, e.g. 1 for ":0.1"; the roots
// iterator below is advanced that many times.
X11Session::X11Session() {
  int screenNumber = 0;
  m_connection = xcb_connect(nullptr, &screenNumber);
  // On error m_root stays 0, so Connected reports false; the destructor still disconnects.
  if (xcb_connection_has_error(m_connection) != 0) {
    return;
  }
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
  // If the screen number is past the last screen, the iterator runs out and it.rem is 0, leaving
  // m_root at 0.
  for (int i = 0; i < screenNumber && it.rem > 0; ++i) {
    xcb_screen_next(&it);
  }
  if (it.rem > 0) {
    m_root = it.data->root;
    m_rootDepth = it.data->root_depth;
  }
}

X11Session::~X11Session() { xcb_disconnect(m_connection); }

bool X11Session::Connected() const {
  // Needs both a live connection and a root found for the screen.
  return xcb_connection_has_error(m_connection) == 0 && m_root != 0;
}

std::optional<X11Window> X11Session::FindWindow(int width, int height) const {
  return FindTopLevel([width, height](const X11Window& window) {
    return window.width == width && window.height == height;
  });
}

std::optional<X11Window> X11Session::FindWindowNamed(const QByteArray& name) const {
  return FindTopLevel(
      [this, &name](const X11Window& window) { return Property(window, "_NET_WM_NAME") == name; });
}

std::uint32_t X11Session::FocusedWindow() const {
  if (!Connected()) {
    return 0;
  }
  // Focus on the root or on PointerRoot is reported as 0, the same as no focus at all.
  auto focus = Own(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
  if (!focus || focus->focus == m_root || focus->focus == XCB_INPUT_FOCUS_POINTER_ROOT) {
    return 0;
  }
  return focus->focus;
}

std::optional<X11Window> X11Session::FindTopLevel(
    const std::function<bool(const X11Window&)>& wanted) const {
  if (!Connected()) {
    return std::nullopt;
  }
  // Only direct children of the root are examined, in the server's stacking order from bottom to
  // top, so "first" is the lowest matching window.
  auto tree = Own(xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_root), nullptr));
  if (!tree) {
    return std::nullopt;
  }
  const xcb_window_t* children = xcb_query_tree_children(tree.get());
  const int count = xcb_query_tree_children_length(tree.get());
  for (int i = 0; i < count; ++i) {
    auto attributes = Own(xcb_get_window_attributes_reply(
        m_connection, xcb_get_window_attributes(m_connection, children[i]), nullptr));
    // Windows that are unmapped, or mapped under an unmapped parent, are skipped.
    if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) {
      continue;
    }
    auto geometry = Own(
        xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, children[i]), nullptr));
    if (!geometry) {
      continue;
    }
    // Translating the window's (0, 0) gives the root position of its inside, past the border; Grab
    // starts reading there.
    auto place = Own(xcb_translate_coordinates_reply(
        m_connection, xcb_translate_coordinates(m_connection, children[i], m_root, 0, 0), nullptr));
    if (!place) {
      continue;
    }
    // Width and height come from the geometry reply, the inside size without the border.
    const X11Window window{children[i], place->dst_x, place->dst_y, geometry->width,
                           geometry->height};
    if (wanted(window)) {
      return window;
    }
  }
  return std::nullopt;
}

QImage X11Session::Grab(const X11Window& window) const {
  // Only a depth-24 root is handled, because the byte layout used below assumes it; other depths
  // give a null image.
  if (!Connected() || m_rootDepth != 24) {
    return {};
  }
  // Reads from the root, not the window, so the result is what the screen shows in that area,
  // including anything lying over it. The plane mask ~0u asks for all planes.
  auto image = Own(xcb_get_image_reply(
      m_connection,
      xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root,
                    static_cast<std::int16_t>(window.x), static_cast<std::int16_t>(window.y),
                    static_cast<std::uint16_t>(window.width),
                    static_cast<std::uint16_t>(window.height), ~0u),
      nullptr));
  if (!image) {
    return {};
  }
  // Depth 24 comes as 32 bits a pixel, blue first: the layout of QImage's RGB32 on this
  // little-endian machine.
  const int length = xcb_get_image_data_length(image.get());
  // Any size mismatch, such as row padding, gives a null image instead of a read past the data.
  // For 701 x 480 the data must be exactly 1,345,920 bytes.
  if (length != window.width * window.height * 4) {
    return {};
  }
  QImage grab(window.width, window.height, QImage::Format_RGB32);
  const std::uint8_t* data = xcb_get_image_data(image.get());
  for (int y = 0; y < window.height; ++y) {
    // Copies row by row because QImage scan lines have their own stride, while the source rows are
    // exactly width * 4 bytes apart.
    std::memcpy(grab.scanLine(y), data + static_cast<std::ptrdiff_t>(y) * window.width * 4,
                static_cast<std::size_t>(window.width) * 4);
  }
  // Sets the unused fourth byte of every pixel to 0xFF, as RGB32 expects.
  for (int y = 0; y < window.height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(grab.scanLine(y));
    for (int x = 0; x < window.width; ++x) {
      line[x] |= 0xFF000000u;
    }
  }
  return grab;
}

QByteArray X11Session::Property(const X11Window& window, const char* name) const {
  if (!Connected()) {
    return {};
  }
  // With only_if_exists set to 1, a name the server has never interned gives XCB_ATOM_NONE and an
  // empty result, and no new atom is created.
  auto atom = Own(xcb_intern_atom_reply(
      m_connection,
      xcb_intern_atom(m_connection, 1, static_cast<std::uint16_t>(std::strlen(name)), name),
      nullptr));
  if (!atom || atom->atom == XCB_ATOM_NONE) {
    return {};
  }
  // Reads at most 1024 32-bit units (4096 bytes) from offset 0, of any type, without deleting;
  // longer values are cut.
  auto property = Own(xcb_get_property_reply(
      m_connection,
      xcb_get_property(m_connection, 0, window.id, atom->atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024),
      nullptr));
  // Only 8-bit properties are returned; 16- and 32-bit ones, and missing ones (format 0), all come
  // back empty.
  if (!property || property->format != 8) {
    return {};
  }
  return QByteArray(static_cast<const char*>(xcb_get_property_value(property.get())),
                    xcb_get_property_value_length(property.get()));
}

bool X11Session::SendKey(const X11Window& window, std::uint32_t keysym) const {
  if (!Connected()) {
    return false;
  }
  const xcb_setup_t* setup = xcb_get_setup(m_connection);
  const std::uint8_t first = setup->min_keycode;
  // Keycodes run from min to max inclusive: 8 to 255 gives 248.
  const auto count = static_cast<std::uint8_t>(setup->max_keycode - first + 1);
  auto mapping = Own(xcb_get_keyboard_mapping_reply(
      m_connection, xcb_get_keyboard_mapping(m_connection, first, count), nullptr));
  if (!mapping) {
    return false;
  }
  const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(mapping.get());
  const int perCode = mapping->keysyms_per_keycode;
  xcb_keycode_t keycode = 0;
  // The keysyms are laid out perCode to a keycode, so index i belongs to keycode first + i /
  // perCode, e.g. perCode 7 and i 15 give first + 2. The first match wins.
  for (int i = 0; i < count * perCode && keycode == 0; ++i) {
    if (syms[i] == keysym) {
      keycode = static_cast<xcb_keycode_t>(first + i / perCode);
    }
  }
  // Keycode 0 is never valid, so it marks a keysym that is not on the keyboard map.
  if (keycode == 0) {
    return false;
  }
  for (std::uint8_t type : {std::uint8_t{XCB_KEY_PRESS}, std::uint8_t{XCB_KEY_RELEASE}}) {
    // Events go on the wire as 32 bytes whatever their type.
    char wire[32] = {};
    // A release shares the key press layout; only response_type differs.
    auto* event = reinterpret_cast<xcb_key_press_event_t*>(wire);
    event->response_type = type;
    event->detail = keycode;
    event->time = XCB_CURRENT_TIME;
    event->root = m_root;
    event->event = window.id;
    event->child = XCB_NONE;
    // Puts the pointer position at the window's middle, in window and in root coordinates.
    event->event_x = static_cast<std::int16_t>(window.width / 2);
    event->event_y = static_cast<std::int16_t>(window.height / 2);
    event->root_x = static_cast<std::int16_t>(window.x + window.width / 2);
    event->root_y = static_cast<std::int16_t>(window.y + window.height / 2);
    event->same_screen = 1;
    // With no event mask the server hands the event to the client that made the window.
    xcb_send_event(m_connection, 0, window.id, XCB_EVENT_MASK_NO_EVENT, wire);
  }
  // Both events sit in the output buffer until this flush; a result above 0 means they were
  // written.
  return xcb_flush(m_connection) > 0;
}

}  // namespace apptest
