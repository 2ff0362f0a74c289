// Stands in for one native plug-in library: the real registration function, logging the
// registrar it was given. VAYLO_DOUBLE_NAME and VAYLO_DOUBLE_FUNCTION come from the build.
#include "test_log.h"
#include "vaylo/plugin.h"

extern "C" VAYLO_PLUGIN_EXPORT void VAYLO_DOUBLE_FUNCTION(VayloPluginRegistrarRef registrar) {
    vaylo_test::Log(std::string("plugin-register ") + VAYLO_DOUBLE_NAME + " " +
                    vaylo_test::Pointer(registrar));
}
