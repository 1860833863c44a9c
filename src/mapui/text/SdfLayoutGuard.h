#pragma once

#include <string_view>

namespace MapUI {

// Marks one text's layout or width measurement as running. The saved layout
// states, the material list and the measuring records are shared by all
// texts, so a layout or measurement started while another runs (from a log
// callback, say) would corrupt the outer one: the guard refuses it with an
// error and the caller does nothing.
class SdfLayoutGuard {
public:
    // what names the refused work in the error ("layout", "measurement").
    explicit SdfLayoutGuard(std::string_view what, std::string_view textName);
    ~SdfLayoutGuard();
    SdfLayoutGuard(const SdfLayoutGuard&) = delete;
    SdfLayoutGuard& operator=(const SdfLayoutGuard&) = delete;

    bool Acquired() const { return acquired_; }
    static bool Running() { return running_; }

private:
    bool acquired_ = false;
    static inline bool running_ = false;
};

}  // namespace MapUI
