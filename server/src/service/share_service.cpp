/*
 * Creates, lists, revokes and opens share links, which hand out an item's separately supplied
 * ciphertext to whoever holds the token. The first three act for a signed-in account, while view
 * needs nothing but the token. Tokens are looked up by hash, and a link ends by expiry, by its
 * view limit or by revocation.
 */
#include "service/share_service.h"

#include "crypto/hashing.h"
#include "service/vault_access.h"
#include "store/item_store.h"
#include "store/share_store.h"

namespace obelin::server {

Result<nlohmann::json> ShareService::create(const Caller& c, const NewShare& s) {
  return ctx_.store->write([&]() -> Result<nlohmann::json> {
    // Membership is enough here, so a viewer of the vault may share its items too.
    if (auto access = requireMember(*ctx_.store, s.vaultId, c.accountId); !access) {
      return std::unexpected(access.error());
    }
    auto item = ctx_.store->items().item(s.itemId, c.accountId);
    if (!item || item->vaultId != s.vaultId || item->encOverview.empty()) {
      return fail(404, "Item not found");
    }
    auto& shares = ctx_.store->shares();
    if (shares.exists(s.id)) return fail(409, "A share link with that id already exists");
    const auto now = ctx_.now();
    const auto token = newToken();
    // expiresIn is in seconds and the clock in milliseconds: 3600 puts the expiry 3600000 ms after
    // now. The view count starts at 0.
    const ShareRecord record{
        s.id,       c.accountId, s.vaultId, s.itemId, s.ciphertext, now + s.expiresIn * 1000,
        s.maxViews, 0,           now};
    shares.insert(record, tokenHash(token));
    // The only time the token leaves the server, as the store receives just its hash.
    return nlohmann::json{{"id", s.id}, {"token", token}, {"expiresAt", isoTime(record.expiresAt)}};
  });
}

Result<nlohmann::json> ShareService::list(const Caller& c) {
  return ctx_.store->read([&]() -> Result<nlohmann::json> {
    // Leaves out links to vaults that travel mode hides from this account. A link whose vault no
    // longer exists isn't hidden and stays listed.
    const auto hidden = [&](const ShareRecord& s) {
      auto v = ctx_.store->vaults().vault(s.vaultId);
      return v && hiddenByTravel(*ctx_.store, *v, c.accountId);
    };
    const auto now = ctx_.now();
    auto list = nlohmann::json::array();
    for (const auto& s : ctx_.store->shares().forAccount(c.accountId)) {
      if (hidden(s)) continue;
      // Matches the tests in view: a link limited to 3 views is active after 2 and inactive after
      // 3, and one without maxViews ends only by time.
      const bool active = s.expiresAt > now && (!s.maxViews || s.views < *s.maxViews);
      list.push_back({{"id", s.id},
                      {"itemId", s.itemId},
                      {"vaultId", s.vaultId},
                      {"expiresAt", isoTime(s.expiresAt)},
                      {"maxViews", s.maxViews ? nlohmann::json(*s.maxViews) : nlohmann::json()},
                      {"views", s.views},
                      {"active", active},
                      {"createdAt", isoTime(s.createdAt)}});
    }
    return nlohmann::json{{"shares", list}};
  });
}

Result<nlohmann::json> ShareService::revoke(const Caller& c, const std::string& id) {
  return ctx_.store->write([&]() -> Result<nlohmann::json> {
    const auto hidden = [&](const ShareRecord& s) {
      auto v = ctx_.store->vaults().vault(s.vaultId);
      return v && hiddenByTravel(*ctx_.store, *v, c.accountId);
    };
    auto& shares = ctx_.store->shares();
    for (const auto& s : shares.forAccount(c.accountId)) {
      // A hidden link gets the same 404 as an unknown one, so the answer doesn't give away that it
      // exists. This must come before remove, which knows only the account and the id.
      if (s.id == id && hidden(s)) {
        return fail(404, "Share link not found");
      }
    }
    if (!shares.remove(c.accountId, id)) return fail(404, "Share link not found");
    return nlohmann::json{{"deleted", true}};
  });
}

Result<nlohmann::json> ShareService::view(const std::string& token) {
  // Checking the limit and counting the view happen in one transaction, so two viewers
  // can never both get the last view.
  return ctx_.store->write([&]() -> Result<nlohmann::json> {
    auto& shares = ctx_.store->shares();
    // The token is hashed first, because that is the form create stored.
    auto s = shares.byTokenHash(tokenHash(token));
    if (!s) return fail(404, "This link doesn't exist or was revoked");
    if (s->expiresAt <= ctx_.now()) return fail(410, "This link has expired");
    if (s->maxViews && s->views >= *s->maxViews) {
      return fail(410, "This link has reached its view limit");
    }
    shares.countView(s->id);
    return nlohmann::json{
        {"id", s->id},
        {"ciphertext", s->ciphertext},
        {"expiresAt", isoTime(s->expiresAt)},
        {"views", s->views + 1},
        {"maxViews", s->maxViews ? nlohmann::json(*s->maxViews) : nlohmann::json()}};
  });
}

}  // namespace obelin::server
