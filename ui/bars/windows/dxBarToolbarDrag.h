// Moving toolbars between dock sites and floating. The drag itself belongs
// to TdxBars (MoveBar, MoveStep, FindDockTarget), the zones to the dock
// sites and the two window handles to the toolbar window; this header holds
// the dock delay they share.
//
// A floating bar docks only once the cursor has rested WaitForDockingTime
// milliseconds where it would dock: every step there (re)starts one thread
// timer for the process, and the step the timer runs docks the bar.
#pragma once

class TdxBarManager;

// (Re)starts the delay for AManager's dragged bar.
void dxBarStartDockingTimer(TdxBarManager* AManager);
// Kills the delay and forgets its manager.
void dxBarStopDockingTimer();
bool dxBarDockingTimerRunning();
