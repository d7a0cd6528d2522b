#pragma once
// The settings page, shown in place of the card list while the view's settingsOpen is
// true. For now a page with a Done button that closes it.

#include <QWidget>

class QPushButton;
class stripView;

class PrefsPage : public QWidget {
  Q_OBJECT
public:
  PrefsPage(stripView& view, QWidget* parent);

  // Reads the settings again; each time the page opens.
  void refresh();

  QPushButton* doneButton() const { return m_done; }

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  stripView& m_view;
  QPushButton* m_done = nullptr;
};
