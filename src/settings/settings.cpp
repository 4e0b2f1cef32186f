// The process-wide Settings and RunState records and their start values.
#include "settings/settings.h"

Settings gSettings;
RunState gRun;

void SetDefaults() {
    gSettings = Settings{};
    gRun = RunState{};
}
