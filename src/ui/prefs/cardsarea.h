#pragma once
// The area that holds the settings cards. It paints every card's surface and shadows
// behind the cards' own controls, so a card is a plain column of controls.

#include <QWidget>

class CardsArea : public QWidget {
  Q_OBJECT
public:
  explicit CardsArea(QWidget* parent = nullptr);
  void setDark(bool dark);

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  bool m_dark = false;
};

// One settings card: a transparent column the area paints behind. In a row of cards it
// asks for no width of its own, so the cards share the row equally, but never gets
// narrower than its content: its longest word, its controls, the look's least width.
class PrefsCard : public QWidget {
  Q_OBJECT
public:
  explicit PrefsCard(QWidget* parent = nullptr);

  void setInRow(bool inRow);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

private:
  bool m_inRow = false;
};
