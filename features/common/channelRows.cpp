#include "channelRows.h"

bool ChannelRowsStore::GetAttrByRow(unsigned row, unsigned column, wxDataViewItemAttr& attr) const {
    if (column != 0 || row >= rowInput.size())
        return false;
    const int input = rowInput[row];
    const bool more = input >= 4 && static_cast<std::size_t>(input - 4) < moreColours.size();
    attr.SetBackgroundColour(more ? moreColours[input - 4] : colours[input < 4 ? input : 0]);
    attr.SetColour(*wxBLACK);
    return true;
}

void ChannelRowsStore::SetRowTexts(unsigned row, const std::vector<std::string>& texts) {
    bool changed = false;
    for (unsigned column = 0; column < texts.size(); ++column) {
        const wxString value = wxString::FromUTF8(texts[column]);
        wxVariant shown;
        GetValueByRow(shown, row, column);
        if (shown.GetString() != value) {
            SetValueByRow(wxVariant(value), row, column);
            changed = true;
        }
    }
    // One notice a row, and only for a row that changed: each makes the
    // toolkit redraw the row and tell assistive technology.
    if (changed)
        RowChanged(row);
}
