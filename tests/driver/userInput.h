// What a user's clicks do to the program's widgets, as wxWidgets on GTK 3
// reports them. GTK hands no click to a disabled widget (one that is
// insensitive, or inside an insensitive parent): such a click changes nothing,
// sends nothing and returns false, as it does for the user. Sliders are moved
// through sliderEvents.h, real pointer input goes through xInput.h.
#ifndef VANTOR_USER_INPUT_H
#define VANTOR_USER_INPUT_H

class wxButton;
class wxCheckBox;
class wxChoice;
class wxFrame;
class wxSpinCtrl;
class wxSpinCtrlDouble;
class wxRadioButton;
class wxToggleButton;
class wxWindow;

/// A left click on a toggle button: its state flips, then wxEVT_TOGGLEBUTTON.
bool Click(wxToggleButton* button);
/// A left click on a radio button: it becomes selected (or stays so), then
/// wxEVT_RADIOBUTTON, which wx raises for every click on the selected one too.
bool Click(wxRadioButton* button);
/// A left click on a push button: wxEVT_BUTTON.
bool Click(wxButton* button);
/// A left click on a check box: it flips, then wxEVT_CHECKBOX.
bool Click(wxCheckBox* box);
/// `item` picked from the choice's list: it is shown, then wxEVT_CHOICE,
/// which GTK raises even when the item was already chosen.
bool Choose(wxChoice* choice, int item);
/// `value` typed into the spin control and entered: wxEVT_SPINCTRL.
bool Type(wxSpinCtrl* spin, int value);
/// The same for a spin control of decimals: wxEVT_SPINCTRLDOUBLE.
bool Type(wxSpinCtrlDouble* spin, double value);
/// A right click on `window`: the release, which is what the program's
/// entries open on.
bool RightClick(wxWindow* window);
/// The menu item `id` of `frame`'s menu bar chosen: wxEVT_MENU, unless the
/// item is disabled.
bool RunMenu(wxFrame* frame, int id);
/// The same for a radio or check item, as a click on it comes: a radio item
/// becomes checked, a check item flips, then wxEVT_MENU with the item's new
/// state. False, changing nothing, for an item that is disabled or missing.
bool ChooseMenuItem(wxFrame* frame, int id);

#endif  // VANTOR_USER_INPUT_H
