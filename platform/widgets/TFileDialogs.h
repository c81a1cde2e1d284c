#pragma once
// The open and save dialogs as the windows use them: a filter, the chosen name, Execute().
// Each keeps the name last chosen and offers it at its next showing.

#include <QString>

namespace greylab {

class TOpenDialog {
  public:
    QString Filter;    // "Description|*.EXT", the patterns matched without regard to case
    QString FileName;  // the full path chosen last
    bool Execute();
};

class TSaveDialog {
  public:
    QString FileName;
    bool Execute();
};

}  // namespace greylab
