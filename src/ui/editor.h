#pragma once
// Editing a text item before it is pasted: the text in an editor over the card list, on a
// card of the look's surface, in its text font and colours, with a title and the keys it
// takes. Ctrl+Enter saves (the panel puts the edited text in place of the item), Escape
// cancels; either gives the focus back to the list.

#include "core/item.h"

#include <QPropertyNotifier>
#include <QWidget>
#include <vector>

class QPlainTextEdit;
class stripView;

class ItemEditor : public QWidget {
  Q_OBJECT
public:
  ItemEditor(stripView& view, QWidget* parent);

  // Shows the item's text, whole, with the caret at its end and the focus in the editor.
  void open(const ItemPtr& item);
  // Hides the editor without saving.
  void dismiss();
  bool isOpen() const { return m_item != nullptr; }
  const ItemPtr& item() const { return m_item; }
  QPlainTextEdit* textEdit() const { return m_edit; }
  // The title and the key hint as painted (tests).
  QString title() const;
  QString hint() const;

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void applyColors();
  QRectF cardRect() const;
  void save();

  stripView& m_view;
  ItemPtr m_item;
  QPlainTextEdit* m_edit = nullptr;
  std::vector<QPropertyNotifier> m_watches;
};
