/*
 * Checks how the CF_VPN_OUTPUT value becomes an OutputChoice. An unset or empty value and the
 * exact words "table", "json" and "detail" are accepted. Any other spelling, including a different
 * case or a trailing space, falls back to the table form and carries an error. Messages go to
 * standard error for the JSON form or a refused value.
 */
#include "vpn/output_form.h"

#include <gtest/gtest.h>

#include "cli/options.h"
#include "vpn/vpn_fixture.h"

namespace vpn {
namespace {

TEST(OutputFormTest, ValuesAndWhereMessagesGo) {
  EXPECT_EQ(kOutputVariable, cli::GetCfEnvVarName("OUTPUT"));
  struct Case {
    const char* value;  // nullptr: unset
    OutputForm form;
    bool refused;
  };
  const Case cases[] = {
      {nullptr, OutputForm::Table, false},   {"", OutputForm::Table, false},
      {"table", OutputForm::Table, false},   {"json", OutputForm::Json, false},
      {"JSON", OutputForm::Table, true},     {"json ", OutputForm::Table, true},
      {"detail", OutputForm::Detail, false}, {"xml", OutputForm::Table, true},
      {"yaml", OutputForm::Table, true},
  };
  for (const auto& c : cases) {
    vpn_test::ScopedEnv env(kOutputVariable, c.value);
    OutputChoice output = ReadOutputForm(ReadSettings().output);
    EXPECT_EQ(output.form, c.form) << (c.value ? c.value : "<unset>");
    EXPECT_EQ(static_cast<bool>(output.error), c.refused) << (c.value ? c.value : "<unset>");
    // Start-up decides the colour from the same value that the run then uses.
    EXPECT_EQ(output.MessagesOnStandardError(), output.form == OutputForm::Json || c.refused);
  }
  // A control character in the value appears escaped in the error message.
  vpn_test::ScopedEnv env(kOutputVariable, "x\x1b");
  // Every form is named.
  EXPECT_EQ(ReadOutputForm(ReadSettings().output).error.Message(),
            "Error: CF_VPN_OUTPUT must be \"table\", \"json\" or \"detail\", not \"x\\x1b\"");
}

}  // namespace
}  // namespace vpn
