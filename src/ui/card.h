#pragma once
// One history card: a single painted widget drawing its coloured header (kind, age,
// source icon), the preview of its kind, and the footer (metadata and the Ctrl+number key
// cap), with a delete button that shows while the pointer is over the card. Shadows and
// the selection ring are drawn by the list behind the card.

#include "core/item.h"
#include "ui/cardbody.h"
#include "ui/kit/hoverbutton.h"

#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <optional>

class stripView;

// The round button that deletes the card's item; the Delete key does the same from the list.
class DeleteButton : public HoverButton {
  Q_OBJECT
public:
  DeleteButton(const stripView& view, QWidget* parent);

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  const stripView& m_view;
};

class Card : public QWidget {
  Q_OBJECT
public:
  Card(stripView& view, ItemPtr item, QWidget* parent);
  ~Card() override;

  const ItemPtr& item() const { return m_item; }
  const stripView& view() const { return m_view; }
  // A newer object for the same ID (the store replaced it, for example with a fresh time).
  void setItem(ItemPtr item);
  // The position among the shown results; the first nine show their Ctrl+number key cap.
  void setIndex(qsizetype index);
  qsizetype index() const { return m_index; }

  // The card's height at that width in the sidebar layout.
  int sidebarHeight(int width);

  // "Text, 5 minutes ago"; a secret is named by its rule, never by its text.
  QString accessibleText() const;
  // The texts of the preview area as drawn now, and their highlighted ranges.
  QStringList bodyTexts();
  QList<QList<MatchRange>> bodyHighlights();
  // The search's words (folded) whose matches the card shows.
  void setWords(const QStringList& words);
  // Whether the search matches only the source application's name, so that nothing the
  // card draws shows why: its header's tooltip then highlights the name, and the
  // accessible description says so.
  bool matchesOnlyTheApp();
  // The header's tooltip, as rich text with every part of other programs escaped.
  QString headerTooltip();
  // The accessible description: empty, or why the card matched.
  QString accessibleDescription();
  // A secret whose text is hidden: the body names the rule and the length instead.
  bool masked() const;
  bool hasPreview() const { return !m_preview.isNull(); }
  bool hovered() const { return m_hovered; }
  DeleteButton* deleteButton() const { return m_delete; }
  // The context menu's exclusion entry, empty when the source is unknown (then the menu
  // has none).
  QString excludeLabel() const;
  // The menu's entries: "Pin" or "Unpin", "Show" or "Hide" for a secret, the exclusion.
  QStringList menuEntries() const;
  // Opens that menu at a point of the screen; from the keyboard, pass no point and it
  // opens below the header with its first entry highlighted.
  void openMenu(std::optional<QPoint> at = std::nullopt);
  // The key cap text, empty from the tenth result on.
  QString keyCap() const;
  QString footerText() const;

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  bool event(QEvent* event) override;

private:
  void setContent();
  // The body for the current masking and language.
  void ensureBody();
  QRectF headerRect() const;
  QRectF bodyRect() const;
  QRectF footerRect() const;
  void paintHeader(QPainter& painter, bool isDark);
  void paintImage(QPainter& painter, const QRectF& area, bool isDark);
  void paintFooter(QPainter& painter, bool isDark, bool selected);
  const QPixmap& headerPixmap(qreal dpr);

  stripView& m_view;
  ItemPtr m_item;
  std::optional<CardBody> m_body;  // every kind but images
  bool m_bodyMasked = false;       // what m_body shows, and in which language
  QString m_bodyLanguage;
  QStringList m_words;
  QColor m_accent;
  qsizetype m_index = -1;
  bool m_hovered = false;
  DeleteButton* m_delete = nullptr;

  QImage m_preview;         // the image preview, once loaded
  QPixmap m_previewPixmap;  // scaled to the area, for m_previewSize
  QSizeF m_previewSize;
  QPixmap m_header;          // accent and icon, corners rounded
  mutable QString m_footer;  // for m_footerLanguage
  mutable QString m_footerLanguage;
};
