#pragma once
// The panel window: one frameless, always-on-top tool window without a taskbar or pager
// entry, created hidden when the program is ready and kept until it quits. Closing it only
// hides it; losing the focus hides it too.

#include <QElapsedTimer>
#include <QRect>
#include <QString>
#include <QTimer>
#include <QWidget>

class Application;
class QScreen;

class PanelWindow : public QWidget {
  Q_OBJECT
public:
  explicit PanelWindow(Application& app);

  // Before each show: the backdrop where the platform has one, else the opaque panel with
  // its corners rounded only where a compositor shows them.
  void prepareLook();
  // A show was asked for: the trace of the first frame measures from here.
  void noteRequest() { m_requested.start(); }
  // Moves the window to bounds, the one place it belongs while shown.
  void place(const QRect& bounds);

protected:
  void closeEvent(QCloseEvent* event) override;
  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  // Asks once more for the place the window was put at (per platform).
  void askPlaceAgain();

  Application& m_app;
  // A deactivation is only a blur once the focus has stayed away for a moment.
  QTimer m_blurCheck;
  bool m_firstFrame = false;
  QElapsedTimer m_requested;
  QRect m_placed;
  bool m_placeAskedAgain = false;
};

// The panel's rectangle in a display's work area: a 380-wide sidebar on the right (any
// placement but "left" and "bottom") or left, or a 360-high strip along the bottom, 10
// units from the work area's edges. stripHeight, when higher, is what the strip needs
// for the settings page to show every card; it never exceeds the work area.
QRect panelBounds(const QRect& workArea, const QString& placement, int stripHeight = 0);

// The display nearest point: the one containing it, else the closest by straight-line
// distance (the first on a tie). A screen that only spans others is not a display.
QScreen* screenNearest(const QPoint& point);

// The work area of a display in device-independent units (per platform).
QRect workAreaOf(QScreen* screen);

// The panel's window kind (per platform): frameless and above other windows, kept out of
// taskbars.
Qt::WindowFlags panelWindowFlags();
