#pragma once
// The host's own commands (app, event, path, window, webview and the modules
// this platform has no use for), after the permission check.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include "host/host.hpp"

namespace tessarind::host::gtk {

void run_core_command(App& app, GtkWidget* window, WebKitWebView* view, const std::string& module,
                      const std::string& name, const Invocation& call, const Reply& reply);

}  // namespace tessarind::host::gtk
