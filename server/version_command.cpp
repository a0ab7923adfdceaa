/*
 * Joins the build settings into one version line and sends it after "ok".
 */
#include "server/version_command.h"

#include "server/answer_format.h"
#include "server/build_settings.h"

std::string versionText() {
    // Starting from a std::string makes each + a string concatenation.
    return std::string("TESSEL version ") + TESSEL_VERSION + ", " + TESSEL_RELEASE_MONTH + " " +
           TESSEL_RELEASE_YEAR + " -- server.";
}

void version(ServerState&, std::istream&, std::ostream& out) {
    // Made before anything is written, like every answer.
    const std::string text = versionText();
    out << "ok\n";
    writeDotStuffed(out, text);
}
