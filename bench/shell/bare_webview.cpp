// The baseline of the start-up benchmark: a bare WebKitGTK window that loads a
// page from a file and prints "first-paint" once that page has been painted.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>

// Exits with status 2 and a usage line unless exactly one argument, the page's URL, is given.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bare-webview file:///path/index.html\n");
    return 2;
  }
  gtk_init(&argc, &argv);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1440, 920);
  auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new());
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  // Lets a page loaded from a file URL read other file URLs, such as the scripts and styles next
  // to it.
  webkit_settings_set_allow_file_access_from_file_urls(settings, TRUE);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  // The unary plus turns each captureless lambda into a plain function pointer, which the C signal
  // and callback APIs need. "load-changed" fires for several load stages, and only
  // WEBKIT_LOAD_FINISHED starts the paint probe.
  g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView* v, WebKitLoadEvent e, gpointer) {
                     if (e != WEBKIT_LOAD_FINISHED) return;
                     // The script resolves inside the second animation frame after the load, so
                     // the first frame of the page has already been produced when the reply
                     // arrives.
                     webkit_web_view_call_async_javascript_function(
                         v, "await new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r))); return 1;",
                         -1, nullptr, nullptr, nullptr, nullptr,
                         +[](GObject*, GAsyncResult*, gpointer) {
                           // The flush makes the line visible at once to a process reading stdout
                           // through a pipe, where output is otherwise buffered.
                           std::printf("first-paint\n");
                           std::fflush(stdout);
                         },
                         nullptr);
                   }),
                   nullptr);
  webkit_web_view_load_uri(view, argv[1]);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
