// The process entry: process-wide state in its fixed order, then Start;
// the end of every run (the final flush and the exit status) is here.
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "cli/options.h"
#include "hostkit/plugin.h"
#include "i18n/translate.h"
#include "runtime/files.h"
#include "runtime/host_config.h"
#include "terminal/color.h"
#include "terminal/std_streams.h"
#include "terminal/width.h"
#include "trace/trace.h"
#include "vpn/multi_cmd.h"
#include "vpn/output_form.h"
#include "vpn/settings.h"

int main(int argc, char** argv) {
  // The one reading of the run's settings; each is checked where a command first needs it.
  vpn::Settings settings = vpn::ReadSettings();
  trace::InitLogger(settings.trace);
  // With JSON on standard output (or a form that is no choice), messages go to
  // standard error: colour follows that.
  vpn::OutputChoice output = vpn::ReadOutputForm(settings.output);
  terminal::SetColorVariables(settings.color);
  terminal::InitColors(output.MessagesOnStandardError() ? 2 : 1);
  terminal::InitWidth(settings.lc_all, settings.lc_ctype, settings.lang);
  // The home directory is looked up once: the locale's read, the context
  // over the host's files and the masking of cf's trace all use this.
  const runtime::HomeDirs home = runtime::ResolveHomeDirs(settings.home);
  {
    // Its own configuration object, used for the locale only; errors are ignored.
    auto config = runtime::NewCoreConfig(home, [](const base::Error&) {});
    i18n::SetT(i18n::Init(config->Locale(),
                          i18n::SystemLocaleDetector(settings.lc_all, settings.lc_messages, settings.lang)));
  }
  cli::InitOptionTexts(settings.trace, vpn::kTraceVariable, vpn::kEndpointVariable);

  vpn::MultiCmd plugin(std::move(settings), std::move(output), home.cf_file);
  int status = hostkit::Start(plugin, std::vector<std::string>(argv, argv + argc), terminal::Stdout(), home);
  // The one end of every run. A list saved to a full disk, or metadata sent
  // to a closed pipe, is no success.
  if (std::string lost = terminal::FlushStdout(); !lost.empty()) {
    terminal::Stderr() << "vpn-plugin: " << lost << "\n";
    if (status == 0) status = 1;
  }
  trace::CloseLogger();
  return status;
}
