/*
 * Loads libxcb at run time, looks up each XCB function it calls, and wraps one connection, either
 * opened here or borrowed, so that every request gives its error back to the caller. Library holds
 * the handle and the function pointers, and load() fills it once before connect() or use() sets
 * connection and own. Requests with replies go through answer(), which frees the error and returns
 * a self-freeing Reply. Requests without replies go through carriedOut(), which checks their
 * cookie. Each request first checks isOpen(), so without the library or a working connection it
 * answers "failed" or "none".
 */
#include "platform/vstgui/XcbConnection.h"

#include <dlfcn.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace kit {

// Each pointer takes its type from the XCB declaration through decltype, so calls through it are
// type-checked. All start null and only load() sets them. Copying is deleted so that the handle is
// closed once, by the destructor.
struct XcbConnection::Library {
    void* handle = nullptr;
    decltype(&xcb_connect) connect = nullptr;
    decltype(&xcb_disconnect) disconnect = nullptr;
    decltype(&xcb_connection_has_error) hasError = nullptr;
    decltype(&xcb_request_check) requestCheck = nullptr;
    decltype(&xcb_query_tree) queryTree = nullptr;
    decltype(&xcb_query_tree_reply) queryTreeReply = nullptr;
    decltype(&xcb_get_window_attributes) getWindowAttributes = nullptr;
    decltype(&xcb_get_window_attributes_reply) getWindowAttributesReply = nullptr;
    decltype(&xcb_get_geometry) getGeometry = nullptr;
    decltype(&xcb_get_geometry_reply) getGeometryReply = nullptr;
    decltype(&xcb_translate_coordinates) translateCoordinates = nullptr;
    decltype(&xcb_translate_coordinates_reply) translateCoordinatesReply = nullptr;
    decltype(&xcb_intern_atom) internAtom = nullptr;
    decltype(&xcb_intern_atom_reply) internAtomReply = nullptr;
    decltype(&xcb_get_property) getProperty = nullptr;
    decltype(&xcb_get_property_reply) getPropertyReply = nullptr;
    decltype(&xcb_change_property_checked) changeProperty = nullptr;
    decltype(&xcb_change_window_attributes_checked) changeWindowAttributes = nullptr;
    decltype(&xcb_send_event_checked) sendEvent = nullptr;
    decltype(&xcb_query_pointer) queryPointer = nullptr;
    decltype(&xcb_query_pointer_reply) queryPointerReply = nullptr;

    Library() = default;
    ~Library() {
        if (handle) {
            dlclose(handle);
        }
    }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    // Casts what dlsym finds to the exact pointer type F; false when the symbol is absent.
    template <typename F> bool find(F& function, const char* name) {
        function = reinterpret_cast<F>(dlsym(handle, name));
        return function != nullptr;
    }

    // The && chain stops at the first symbol not found. XcbConnection::load then drops this partly
    // filled Library, and its destructor closes the handle.
    bool load() {
        handle = dlopen("libxcb.so.1", RTLD_LAZY | RTLD_LOCAL);
        return handle && find(connect, "xcb_connect") && find(disconnect, "xcb_disconnect") &&
               find(hasError, "xcb_connection_has_error") && find(requestCheck, "xcb_request_check") &&
               find(queryTree, "xcb_query_tree") && find(queryTreeReply, "xcb_query_tree_reply") &&
               find(getWindowAttributes, "xcb_get_window_attributes") &&
               find(getWindowAttributesReply, "xcb_get_window_attributes_reply") &&
               find(getGeometry, "xcb_get_geometry") && find(getGeometryReply, "xcb_get_geometry_reply") &&
               find(translateCoordinates, "xcb_translate_coordinates") &&
               find(translateCoordinatesReply, "xcb_translate_coordinates_reply") &&
               find(internAtom, "xcb_intern_atom") && find(internAtomReply, "xcb_intern_atom_reply") &&
               find(getProperty, "xcb_get_property") && find(getPropertyReply, "xcb_get_property_reply") &&
               find(changeProperty, "xcb_change_property_checked") &&
               find(changeWindowAttributes, "xcb_change_window_attributes_checked") &&
               find(sendEvent, "xcb_send_event_checked") && find(queryPointer, "xcb_query_pointer") &&
               find(queryPointerReply, "xcb_query_pointer_reply");
    }
};

XcbConnection::XcbConnection() = default;

// Only a connection opened by connect() is disconnected; a borrowed one stays open for its owner.
// library is never null here when connection is set, because connect() and use() load it first.
XcbConnection::~XcbConnection() {
    if (connection && own) {
        library->disconnect(connection);
    }
}

// library is set only once every symbol has been found, so a null library means "not loaded". A
// failed load is tried again on the next call.
bool XcbConnection::load() {
    if (library) {
        return true;
    }
    auto loaded = std::make_unique<Library>();
    if (!loaded->load()) {
        return false;
    }
    library = std::move(loaded);
    return true;
}

// With a connection already set, borrowed or owned, or with no library, it tries nothing and
// reports isOpen(). With attempts 0 or less the loop never runs and the result is false. With 3
// attempts that all fail, it sleeps twice, 50 ms in all.
bool XcbConnection::connect(int attempts) {
    if (connection || !load()) {
        return isOpen();
    }
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (attempt > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        // Never null: a connection that failed is an object in the error state, to be let go.
        xcb_connection_t* opened = library->connect(nullptr, nullptr);
        // 0 means the connection works; any other value is an error state.
        if (library->hasError(opened) == 0) {
            connection = opened;
            own = true;
            return true;
        }
        library->disconnect(opened);
    }
    return false;
}

// Refuses when a connection is already set, so a borrowed one never replaces an owned one. A
// broken borrowed connection is still kept, and every later request answers "failed".
bool XcbConnection::use(xcb_connection_t* borrowed) {
    if (connection || borrowed == nullptr || !load()) {
        return false;
    }
    connection = borrowed;
    own = false;
    return isOpen();
}

bool XcbConnection::isOpen() const {
    return connection && library->hasError(connection) == 0;
}

// requestCheck blocks until the server has answered the checked request. The error, if any, is
// freed at once, and only whether one came matters.
bool XcbConnection::carriedOut(xcb_void_cookie_t cookie) {
    xcb_generic_error_t* error = library->requestCheck(connection, cookie);
    std::free(error);
    // Without an error, a connection that broke meanwhile carried nothing out.
    return error == nullptr && isOpen();
}

// ask gets the error's address; the reply is owned by a Reply freed with std::free. Without an
// open connection no request is sent and the Reply is null.
template <typename T, typename Ask> XcbConnection::Reply<T> XcbConnection::answer(Ask&& ask) {
    if (!isOpen()) {
        return Reply<T>(nullptr, &std::free);
    }
    xcb_generic_error_t* error = nullptr;
    Reply<T> reply(ask(&error), &std::free);
    std::free(error);
    return reply;
}

// nullopt for a failed query keeps "no such window" apart from 0. For example, a top-level window
// whose parent equals tree->root gives 0.
std::optional<xcb_window_t> XcbConnection::parentOf(xcb_window_t w) {
    const auto tree = answer<xcb_query_tree_reply_t>([&](xcb_generic_error_t** error) {
        return library->queryTreeReply(connection, library->queryTree(connection, w), error);
    });
    if (!tree) {
        return std::nullopt;
    }
    return tree->parent != tree->root ? tree->parent : 0;
}

XcbConnection::Reply<xcb_get_window_attributes_reply_t> XcbConnection::attributesOf(xcb_window_t w) {
    return answer<xcb_get_window_attributes_reply_t>([&](xcb_generic_error_t** error) {
        return library->getWindowAttributesReply(connection, library->getWindowAttributes(connection, w),
                                                 error);
    });
}

XcbConnection::Reply<xcb_get_geometry_reply_t> XcbConnection::geometryOf(xcb_window_t w) {
    return answer<xcb_get_geometry_reply_t>([&](xcb_generic_error_t** error) {
        return library->getGeometryReply(connection, library->getGeometry(connection, w), error);
    });
}

// Translates the point (0, 0) of w into root's coordinates. x and y are left untouched on failure
// or when the windows are on different screens.
bool XcbConnection::originOf(xcb_window_t w, xcb_window_t root, int& x, int& y) {
    const auto origin = answer<xcb_translate_coordinates_reply_t>([&](xcb_generic_error_t** error) {
        return library->translateCoordinatesReply(
            connection, library->translateCoordinates(connection, w, root, 0, 0), error);
    });
    if (!origin || !origin->same_screen) {
        return false;
    }
    x = origin->dst_x;
    y = origin->dst_y;
    return true;
}

// win_x and win_y are relative to w and may be negative or larger than w when the pointer lies
// outside it.
std::optional<XcbConnection::Place> XcbConnection::pointerIn(xcb_window_t w) {
    const auto pointer = answer<xcb_query_pointer_reply_t>([&](xcb_generic_error_t** error) {
        return library->queryPointerReply(connection, library->queryPointer(connection, w), error);
    });
    if (!pointer || !pointer->same_screen) {
        return std::nullopt;
    }
    return Place{pointer->win_x, pointer->win_y};
}

// The second argument is XCB's only_if_exists flag, hence !create. With create false and an
// unknown name, the server answers XCB_ATOM_NONE.
xcb_atom_t XcbConnection::atom(const char* name, bool create) {
    const auto interned = answer<xcb_intern_atom_reply_t>([&](xcb_generic_error_t** error) {
        const auto length = static_cast<std::uint16_t>(std::strlen(name));
        return library->internAtomReply(connection, library->internAtom(connection, !create, length, name),
                                        error);
    });
    return interned ? interned->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// Asks for zero bytes of any type, so only the type comes back. A type of XCB_ATOM_NONE is the
// server's way of saying the property is absent.
std::optional<bool> XcbConnection::hasProperty(xcb_window_t w, xcb_atom_t property) {
    const auto read = answer<xcb_get_property_reply_t>([&](xcb_generic_error_t** error) {
        return library->getPropertyReply(
            connection, library->getProperty(connection, 0, w, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 0),
            error);
    });
    if (!read) {
        return std::nullopt;
    }
    return read->type != XCB_ATOM_NONE;
}

// Replace mode with format 32, so count is the number of 32-bit values, not bytes.
bool XcbConnection::setProperty(xcb_window_t w, xcb_atom_t property, xcb_atom_t type,
                                const std::uint32_t* values, std::uint32_t count) {
    return isOpen() && carriedOut(library->changeProperty(connection, XCB_PROP_MODE_REPLACE, w, property,
                                                          type, 32, count, values));
}

// The mask replaces the event selection this connection has on w; other clients' selections stay
// as they are.
bool XcbConnection::selectEvents(xcb_window_t w, std::uint32_t mask) {
    return isOpen() && carriedOut(library->changeWindowAttributes(connection, w, XCB_CW_EVENT_MASK, &mask));
}

// propagate is 0, so the event goes only to clients that selected mask on target itself.
bool XcbConnection::sendEvent(xcb_window_t target, std::uint32_t mask, const void* event) {
    return isOpen() &&
           carriedOut(library->sendEvent(connection, 0, target, mask, static_cast<const char*>(event)));
}

} // namespace kit
