#pragma once
// The settings cards, each appended to the page's cards area by the builder, in the
// page's order: position, language, shortcut, paste, notifications, open at login, item
// limit, expiry (with how long secrets are kept), excluded applications, sync, updates.

class PageBuilder;
class ShortcutRecorder;

void positionCard(PageBuilder& b);
void languageCard(PageBuilder& b);
// Gives the recorder, which takes the focus once the page is built.
ShortcutRecorder* shortcutCard(PageBuilder& b);
void pasteCard(PageBuilder& b);
void notifyCard(PageBuilder& b);
void loginCard(PageBuilder& b);
void keepCard(PageBuilder& b);
void expireCard(PageBuilder& b);
void excludedCard(PageBuilder& b);
// Only when the application can sync.
void syncCard(PageBuilder& b);
// Only when the application has an update service.
void updatesCard(PageBuilder& b);
