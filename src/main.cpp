// The desktop shell: facilities registered in order, the application context
// built on a thread with an 8 MiB stack, then the host's event loop.
#include <glib.h>
#include <pthread.h>

#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>

#include "facilities/deep_link.hpp"
#include "facilities/shell_open.hpp"
#include "facilities/single_instance.hpp"
#include "facilities/updater.hpp"
#include "facilities/window_state.hpp"
#include "host/host.hpp"

using namespace tessarind;

namespace {

constexpr std::size_t kContextStack = 8 * 1024 * 1024;

struct ContextBuild {
  std::optional<host::Context> context;
  std::string error;
};

void* build_context(void* out) {
  auto* result = static_cast<ContextBuild*>(out);
  try {
    host::Context c;
    c.config = build_config();
    c.permissions = build_permissions(c.config);
    c.assets = &assets::embedded_index();
    result->context = std::move(c);
  } catch (const std::exception& e) {
    result->error = e.what();
  }
  return nullptr;
}

// Sends window "main" to the hosted application; whatever happens, setup succeeds.
void open_hosted_application(host::App& app) {
  const std::string& address = app.config().hosted_url;
  if (!g_uri_is_valid(address.c_str(), G_URI_FLAGS_NONE, nullptr)) return;
  if (host::Window* main = app.window(app.config().window.label)) main->navigate(address);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv, argv + argc);
  auto deep_links = std::make_shared<facilities::DeepLinks>();

  host::Builder builder;
  builder
      .facility(facilities::single_instance(args,
                                            [deep_links](host::App& app, const facilities::Handoff& handoff) {
                                              facilities::receive_deep_link(app, *deep_links, handoff.argv);
                                              if (host::Window* main = app.window(app.config().window.label)) {
                                                main->show();
                                                main->focus();
                                              }
                                            }))
      .facility(facilities::shell_open())
      .facility(facilities::deep_link(deep_links, args))
      .facility(facilities::updater())
      .facility(facilities::window_state())
      .facility(facilities::process())
      .setup(open_hosted_application);

  ContextBuild built;
  pthread_attr_t attr;
  pthread_t thread;
  if (pthread_attr_init(&attr) != 0 || pthread_attr_setstacksize(&attr, kContextStack) != 0 ||
      pthread_create(&thread, &attr, build_context, &built) != 0) {
    std::cerr << "unable to create thread with 8MiB stack\n";
    return 101;
  }
  pthread_attr_destroy(&attr);
  pthread_join(thread, nullptr);
  if (!built.context) {
    std::cerr << "error: the generated context failed during creation: " << built.error << "\n";
    return 101;
  }

  if (auto error = builder.run(std::move(*built.context))) {
    std::cerr << "failed to run tessarind desktop: " << error->message << "\n";
    return 101;
  }
  return 0;
}
