#include "vpn/multi_cmd.h"

#include "hostkit/context.h"
#include "vpn/catalog.h"
#include "vpn/login_state.h"
#include "vpn/run.h"

namespace vpn {
namespace {

// The context's accessors report a configuration failure to a handler, not
// to their caller: the first one is kept and handed back as the read's error.
class ContextLogin : public LoginState {
 public:
  explicit ContextLogin(hostkit::PluginContext& context) : context_(context) {
    context_.SetErrorHandler([this](const base::Error& err) {
      if (!failure_) failure_ = base::Error::Plain(err.Message());
    });
  }

  base::Expected<std::string> ApiEndpoint() override {
    std::string endpoint = context_.ApiEndpoint();
    if (failure_) return failure_;
    return endpoint;
  }

  base::Expected<SpaceRef> CurrentSpace() override {
    hostkit::Space space = context_.CurrentSpace();
    if (failure_) return failure_;
    return SpaceRef{space.guid, space.name};
  }

 private:
  hostkit::PluginContext& context_;
  base::Error failure_;
};

}  // namespace

hostkit::PluginMetadata MultiCmd::GetMetadata() { return Metadata(); }

int MultiCmd::Run(hostkit::PluginContext& context, const std::vector<std::string>& args) {
  ContextLogin login(context);
  return RunCommand(login, args, settings_, output_, cf_file_);
}

}  // namespace vpn
