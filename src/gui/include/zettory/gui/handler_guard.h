#pragma once
// Qt cannot carry an exception through its event loop. Every handler that
// Qt calls runs its work through imHandler: a failure is shown to the user
// as a plain message and the program goes on in its loop.
#include <exception>
#include <utility>


namespace zt::gui {

namespace detail {
void zeigeFehler(const char* what) noexcept;
}

template <class F>
void imHandler(F&& arbeit) noexcept {
    try {
        std::forward<F>(arbeit)();
    } catch (const std::exception& e) {
        detail::zeigeFehler(e.what());
    } catch (...) {
        detail::zeigeFehler(nullptr);
    }
}

}  // namespace zt::gui
