/*
 * Follows a state text by its "." lines alone and judges from a line's first characters whether it
 * can belong to one.
 */
#include "server/state_text_progress.h"

#include "server/client_input.h"

void StateTextProgress::follow(std::string_view line) {
    const bool dot = isBlockEndLine(line);
    switch (section) {
        case Section::Locations:
            if (dot) section = Section::ConstraintStart;
            break;
        case Section::ConstraintStart:
            // Without constraints two "." lines meet: the first ends the locations, the second
            // leads straight to the values.
            section = dot ? Section::Values : Section::InConstraint;
            break;
        case Section::InConstraint:
            if (dot) section = Section::ConstraintStart;
            break;
        case Section::Values:
            if (dot) section = Section::Done;
            break;
        case Section::Done:
            break;
    }
}

bool mayBelongToStateText(std::string_view line) {
    if (isBlockEndLine(line)) return true;
    std::size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || (line[i] >= '\t' && line[i] <= '\r'))) ++i;
    // At most one sign is skipped: " -12" passes, "--1" and "-" do not.
    if (i < line.size() && (line[i] == '+' || line[i] == '-')) ++i;
    return i < line.size() && line[i] >= '0' && line[i] <= '9';
}
