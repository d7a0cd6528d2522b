// The seat's clipboard through data-control: every selection change is read with the
// representations the caller picks and reported in order; the program's own selection is
// served from memory. ext-data-control-v1 and its wlr predecessor have the same requests
// and events under other names, so one implementation serves both.

#include "system/connection_wayland.h"

#include "ext-data-control-v1-client-protocol.h"
#include "wlr-data-control-unstable-v1-client-protocol.h"

#include <wayland-client.h>

#include <algorithm>
#include <deque>
#include <fcntl.h>
#include <map>
#include <memory>
#include <unistd.h>

namespace sys::wayland::detail {

namespace {

// Watches the seat's selection and serves the program's own, over whichever of two data-control
// protocols the compositor has. An offer is announced, collects its format names, and is then
// either selected or dropped. A selection opens a pipe per chosen format, hands the reading ends
// to the session, and is reported once those reads and the changes before it are done. In the
// other direction, setSelection keeps the bytes in memory and onSend passes them to the session
// for writing. Once the loop's thread has started, the listeners and tasks run there, so the class
// has no lock of its own.
#define VB_DATA_CONTROL(Traits, p, protocolName)                                                          \
  struct Traits {                                                                                         \
    using Manager = p##_manager_v1;                                                                       \
    using Device = p##_device_v1;                                                                         \
    using Offer = p##_offer_v1;                                                                           \
    using Source = p##_source_v1;                                                                         \
    using DeviceListener = p##_device_v1_listener;                                                        \
    using OfferListener = p##_offer_v1_listener;                                                          \
    using SourceListener = p##_source_v1_listener;                                                        \
    static constexpr const char* kGlobal = #p "_manager_v1";                                              \
    static constexpr const char* kName = protocolName;                                                    \
    static const wl_interface* managerInterface() { return &p##_manager_v1_interface; }                   \
    static Device* device(Manager* m, wl_seat* seat) { return p##_manager_v1_get_data_device(m, seat); }  \
    static Source* source(Manager* m) { return p##_manager_v1_create_data_source(m); }                    \
    static void destroy(Manager* m) { p##_manager_v1_destroy(m); }                                        \
    static void destroy(Device* d) { p##_device_v1_destroy(d); }                                          \
    static void destroy(Offer* o) { p##_offer_v1_destroy(o); }                                            \
    static void destroy(Source* s) { p##_source_v1_destroy(s); }                                          \
    static void listen(Device* d, const DeviceListener* l, void* data) { p##_device_v1_add_listener(d, l, data); } \
    static void listen(Offer* o, const OfferListener* l, void* data) { p##_offer_v1_add_listener(o, l, data); }    \
    static void listen(Source* s, const SourceListener* l, void* data) { p##_source_v1_add_listener(s, l, data); } \
    static void receive(Offer* o, const char* mime, int fd) { p##_offer_v1_receive(o, mime, fd); }        \
    static void offer(Source* s, const char* mime) { p##_source_v1_offer(s, mime); }                      \
    static void select(Device* d, Source* s) { p##_device_v1_set_selection(d, s); }                       \
  };

// The prefix is pasted into the generated names: ext_data_control becomes
// ext_data_control_device_v1 for the device type and "ext_data_control_manager_v1" for the global
// that is looked up in the registry.
VB_DATA_CONTROL(ExtTraits, ext_data_control, "ext-data-control-v1")
VB_DATA_CONTROL(WlrTraits, zwlr_data_control, "wlr-data-control-unstable-v1")
#undef VB_DATA_CONTROL

// The clipboard part's face to setSelection.
class ClipboardPart : public Part {
public:
  virtual void setSelection(std::vector<Representation> offers) = 0;
};

// P is one of the traits above. The object owns the manager it is given, the device, the announced
// offers and its current source, and releases what is left in the destructor.
template <class P>
class DataControl final : public ClipboardPart {
public:
  // The listener is attached before the round trip, so the offer that describes the current
  // selection already reaches the callbacks while m_ready is still false, and selected drops it.
  DataControl(Session& session, typename P::Manager* manager, ChooseFormats choose, OnSelection onSelection)
      : m_session(session), m_manager(manager), m_choose(std::move(choose)), m_onSelection(std::move(onSelection)) {
    m_device = P::device(m_manager, session.seat);
    P::listen(m_device, &kDeviceListener, this);
    // The compositor answers with the current selection, which is no new copy.
    wl_display_roundtrip(session.display);
    m_ready = true;
  }

  // The device and the source may already be gone, through onFinished and onCancelled, which set
  // their pointers to null so that nothing is destroyed twice. The manager goes last, after the
  // objects made through it.
  ~DataControl() override {
    for (auto& [offer, formats] : m_offers) P::destroy(offer);
    if (m_own) P::destroy(m_own);
    if (m_device) P::destroy(m_device);
    P::destroy(m_manager);
  }

  void setSelection(std::vector<Representation> offers) override {
    if (!m_device) return;
    // Once destroyed here, the old source gets no further events, so onCancelled cannot destroy it
    // a second time.
    if (m_own) P::destroy(m_own);
    m_own = P::source(m_manager);
    P::listen(m_own, &kSourceListener, this);
    m_ownData.clear();
    m_ownFormats.clear();
    // The formats have to be announced before the source is made the selection. Their order is
    // kept too, because selected compares it with what comes back.
    for (Representation& r : offers) {
      P::offer(m_own, r.first.c_str());
      m_ownFormats.push_back(r.first);
      // Shared, so that a write still running for an earlier selection keeps its bytes after
      // m_ownData is cleared.
      m_ownData[r.first] = std::make_shared<const std::vector<std::uint8_t>>(std::move(r.second));
    }
    P::select(m_device, m_own);
    // The compositor reports this selection back like another program's copy. The count tells
    // selected to expect it.
    ++m_ownPending;
  }

private:
  // One selection change on its way to the caller. waiting counts the pipes still being read, and
  // the change is complete at zero.
  struct Pending {
    Selection selection;
    std::size_t waiting = 0;
  };

  static void onDataOffer(void* data, typename P::Device*, typename P::Offer* offer) {
    auto* self = static_cast<DataControl*>(data);
    // Creates the empty entry that onOfferFormat looks up. The listener must be attached in this
    // same callback, since the format events follow directly.
    self->m_offers[offer];
    P::listen(offer, &kOfferListener, self);
  }

  static void onOfferFormat(void* data, typename P::Offer* offer, const char* mime) {
    auto* self = static_cast<DataControl*>(data);
    const auto it = self->m_offers.find(offer);
    if (it != self->m_offers.end()) it->second.emplace_back(mime);
  }

  static void onSelection(void* data, typename P::Device*, typename P::Offer* offer) {
    static_cast<DataControl*>(data)->selected(offer);
  }

  static void onFinished(void* data, typename P::Device*) {
    // The seat has gone: no more changes will come through this device.
    auto* self = static_cast<DataControl*>(data);
    // The pointer is cleared as well: setSelection and the destructor test it before they use the
    // device.
    P::destroy(self->m_device);
    self->m_device = nullptr;
  }

  static void onPrimary(void* data, typename P::Device*, typename P::Offer* offer) {
    // Offers for the primary selection are announced through onDataOffer as well, so they have an
    // entry and a proxy to release although they are not recorded.
    if (offer) static_cast<DataControl*>(data)->drop(offer);
  }

  static void onSend(void* data, typename P::Source* source, const char* mime, std::int32_t fd) {
    auto* self = static_cast<DataControl*>(data);
    const auto it = self->m_ownData.find(mime);
    if (source != self->m_own || it == self->m_ownData.end()) {
      // The descriptor belongs to this side once the event arrives. Left open, it would keep the
      // reader waiting for an end that does not come.
      close(fd);
      return;
    }
    self->m_session.writeAll(fd, it->second);
  }

  static void onCancelled(void* data, typename P::Source* source) {
    auto* self = static_cast<DataControl*>(data);
    if (source == self->m_own) {
      // m_ownFormats and m_ownPending stay as they are, since the change they describe may still
      // have to come back. Writes under way hold their own share of the bytes.
      self->m_own = nullptr;
      self->m_ownData.clear();
    }
    P::destroy(source);
  }

  void drop(typename P::Offer* offer) {
    m_offers.erase(offer);
    P::destroy(offer);
  }

  void selected(typename P::Offer* offer) {
    if (!offer) return;  // the clipboard was emptied: nothing to record
    // Moved out first, because drop erases the entry on each of the paths below.
    std::vector<std::string> formats = std::move(m_offers[offer]);
    if (!m_ready) return drop(offer);
    if (m_ownPending > 0 && formats == m_ownFormats) {
      --m_ownPending;
      return drop(offer);
    }
    std::vector<std::string> chosen;
    // The caller's answer is filtered: with text/html and text/plain offered, a choice of
    // text/plain, image/png, text/plain leaves one text/plain.
    for (std::string& name : m_choose(formats)) {
      const bool offered = std::find(formats.begin(), formats.end(), name) != formats.end();
      if (offered && std::find(chosen.begin(), chosen.end(), name) == chosen.end()) chosen.push_back(std::move(name));
    }
    auto pending = std::make_shared<Pending>();
    pending->selection.formats = std::move(formats);
    // Queued before its reads finish, which fixes its place among the changes.
    m_pending.push_back(pending);
    // Every receive goes out at once: the source of a copy may end as soon as the next
    // copy replaces it, and what was asked before that still arrives.
    for (const std::string& name : chosen) {
      int fds[2];
      // Without a pipe this format is left out, and the change is still reported with the others.
      if (pipe2(fds, O_CLOEXEC) != 0) continue;
      P::receive(offer, name.c_str(), fds[1]);
      // The request carries its own duplicate of the writing end. Were this one kept open, the
      // read would not reach its end when the source closes.
      close(fds[1]);
      ++pending->waiting;
      // pending is shared with the queue, and a failed read still lowers the count, so one bad
      // format cannot hold up later changes.
      m_session.readAll(fds[0], [this, pending, name](std::vector<std::uint8_t> bytes, bool failed) {
        if (!failed) pending->selection.read.emplace_back(name, std::move(bytes));
        --pending->waiting;
        deliver();
      });
    }
    wl_display_flush(m_session.display);
    // The destroy request follows the receive requests on the same connection, so those are
    // handled first.
    drop(offer);
    // With no format to read, no callback would come to report the change, so it is tried here.
    deliver();
  }

  // Reports finished changes in the order they happened.
  void deliver() {
    // If the second of two changes finishes first, it stays queued until the first one's count is
    // zero, and then both are reported.
    while (!m_pending.empty() && m_pending.front()->waiting == 0) {
      Selection selection = std::move(m_pending.front()->selection);
      // Removed before the callback runs, so the queue no longer holds a change that is being
      // reported.
      m_pending.pop_front();
      m_onSelection(std::move(selection));
    }
  }

  // The entries are positional and must follow the protocol's event order. The library keeps the
  // pointer instead of a copy, hence static storage.
  static constexpr typename P::DeviceListener kDeviceListener{onDataOffer, onSelection, onFinished, onPrimary};
  static constexpr typename P::OfferListener kOfferListener{onOfferFormat};
  static constexpr typename P::SourceListener kSourceListener{onSend, onCancelled};

  Session& m_session;
  typename P::Manager* m_manager;
  typename P::Device* m_device = nullptr;
  ChooseFormats m_choose;
  OnSelection m_onSelection;
  bool m_ready = false;
  std::map<typename P::Offer*, std::vector<std::string>> m_offers;  // announced, not yet selected
  std::deque<std::shared_ptr<Pending>> m_pending;
  typename P::Source* m_own = nullptr;
  std::vector<std::string> m_ownFormats;
  std::map<std::string, std::shared_ptr<const std::vector<std::uint8_t>>> m_ownData;
  int m_ownPending = 0;  // own selections whose change has not come back yet
};

template <class P>
std::unique_ptr<Part> tryStart(Session& session, ChooseFormats& choose, OnSelection& onSelection,
                               Capabilities& found) {
  // Null here means that the compositor does not announce this protocol. The callbacks are moved
  // only after this check, so a second try with the other traits still has them.
  auto* manager = static_cast<typename P::Manager*>(session.bind(P::kGlobal, P::managerInterface(), 1));
  if (!manager) return nullptr;
  found.dataControl = P::kName;
  return std::make_unique<DataControl<P>>(session, manager, std::move(choose), std::move(onSelection));
}

}  // namespace

std::unique_ptr<Part> startClipboard(Session& session, ChooseFormats choose, OnSelection onSelection,
                                     Capabilities& found) {
  // The ext protocol is preferred. The result is null when neither is there, and setSelection then
  // reports it.
  if (auto part = tryStart<ExtTraits>(session, choose, onSelection, found)) return part;
  return tryStart<WlrTraits>(session, choose, onSelection, found);
}

}  // namespace sys::wayland::detail

namespace sys::wayland {

std::string setSelection(std::vector<Representation> offers) {
  // The task may run after call has stopped waiting, so it must own the offers. Sharing them also
  // avoids copying the bytes whenever the function object is copied.
  auto shared = std::make_shared<std::vector<Representation>>(std::move(offers));
  return detail::call([shared](detail::Session& s) -> std::string {
    auto* part = static_cast<detail::ClipboardPart*>(s.clipboard);
    if (!part) return "the compositor offers no data-control";
    part->setSelection(std::move(*shared));
    return {};
  });
}

}  // namespace sys::wayland
