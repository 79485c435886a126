// The store of an analysis window's table, one row per reading of an input,
// whose input cell wears the input's colour.
#ifndef VANTOR_CHANNEL_ROWS_H
#define VANTOR_CHANNEL_ROWS_H

#include <wx/colour.h>
#include <wx/dataview.h>

#include <string>
#include <vector>

class ChannelRowsStore : public wxDataViewListStore {
public:
    /// `colours`: the main window's four input colours, not owned.
    explicit ChannelRowsStore(const wxColour* colours) : colours(colours) {}

    bool GetAttrByRow(unsigned row, unsigned column, wxDataViewItemAttr& attr) const override;

    /// Puts the texts (UTF-8) in the row's cells, telling the toolkit once
    /// if any changed.
    void SetRowTexts(unsigned row, const std::vector<std::string>& texts);

    std::vector<int> rowInput;  ///< the input (0 to 3) of each row, or 4 on for `moreColours`
    /// The colours of rows beyond the inputs' (the math traces'), from 4 on.
    std::vector<wxColour> moreColours;

private:
    const wxColour* colours;
};

#endif  // VANTOR_CHANNEL_ROWS_H
