// The features of a main window under test, found through its feature list,
// and each one's window while it is open.
#ifndef VANTOR_TEST_FEATURE_ACCESS_H
#define VANTOR_TEST_FEATURE_ACCESS_H

// Declaring these classes is enough here because the functions below only pass pointers to them. A
// test that calls a member must include that class's own header.
class DecodersFeature;
class DecodersWindow;
class DisplayModes;
class MainFrame;
class MeasurementsWindow;
class References;
class SpectrumWindow;

/// The features' menu commands.
extern const int Vantor_Average_16;
// A const at namespace scope is local to its source file unless declared extern, so the definition
// must see extern too. The values are not visible here, so these ids cannot serve as case labels.
extern const int Vantor_Average_2;
extern const int Vantor_Average_256;
extern const int Vantor_Average_4;
extern const int Vantor_Average_64;
extern const int Vantor_Average_8;
extern const int Vantor_Average_Off;
extern const int Vantor_Clear_References;
extern const int Vantor_Decoders;
extern const int Vantor_Load_Reference_A;
extern const int Vantor_Load_Reference_B;
extern const int Vantor_Load_Setup;
extern const int Vantor_Measurements;
extern const int Vantor_Persistence_Clear;
extern const int Vantor_Persistence_Half_Second;
extern const int Vantor_Persistence_Infinite;
extern const int Vantor_Persistence_Off;
extern const int Vantor_Persistence_Ten_Seconds;
extern const int Vantor_Persistence_Two_Seconds;
extern const int Vantor_Roll;
extern const int Vantor_Save_Reference_A;
extern const int Vantor_Save_Reference_B;
extern const int Vantor_Save_Setup;
extern const int Vantor_Save_Sigrok;
extern const int Vantor_Spectrum;
extern const int Vantor_Trigger_Auto;
extern const int Vantor_Trigger_Normal;

MeasurementsWindow* MeasurementsOf(const MainFrame* frame);
SpectrumWindow* SpectrumOf(const MainFrame* frame);
// Gives the feature itself, which does not depend on its window. DecodersOf goes through it to
// reach the window.
DecodersFeature* DecodingOf(const MainFrame* frame);
DecodersWindow* DecodersOf(const MainFrame* frame);
DisplayModes* DisplayModesOf(const MainFrame* frame);
References* ReferenceTracesOf(const MainFrame* frame);

#endif  // VANTOR_TEST_FEATURE_ACCESS_H
