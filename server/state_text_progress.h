#pragma once

#include <string_view>

// Where a client's state text stands as its lines go by: the locations up to
// a "." line, constraint records each ended by a "." line until a "." line
// starts none, the values up to a "." line. It follows the structure only,
// never the values, so it can tell where a refused text ends.
class StateTextProgress {
  public:
    // Takes the next line of the text (carriage returns are ignored).
    void follow(std::string_view line);

    // True once the "." line after the values has gone by.
    bool ended() const { return section == Section::Done; }

  private:
    enum class Section { Locations, ConstraintStart, InConstraint, Values, Done };

    Section section = Section::Locations;
};

// True for a line a state text can hold: a "." line or a line that starts with
// an integer as "%d" reads it. A command word is neither.
bool mayBelongToStateText(std::string_view line);
