#pragma once

#include <memory>

#include <gtk/gtk.h>
#include <webkit/webkit.h>

// Closing the window lets the page write what it still holds (the score and record saved within a
// couple of seconds of a change, the crash journal) before the view goes. The page is asked once; the
// window goes when it answers, or after a few seconds when it cannot (a hung or crashed page).
namespace cantora::shell {

class CloseFlush {
  public:
    CloseFlush(GtkWindow* window, WebKitWebView* view);
    ~CloseFlush();
    CloseFlush(const CloseFlush&) = delete;
    CloseFlush& operator=(const CloseFlush&) = delete;

    // Every way the window ends (the close button, the page's own close, termination signals) comes here.
    void request();

    struct State;

  private:
    std::unique_ptr<State> state_;
};

} // namespace cantora::shell
