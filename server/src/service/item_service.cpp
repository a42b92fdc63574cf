/*
 * Reads and changes encrypted vault items under optimistic versioning. A write checks access, the
 * vault key version where content is supplied, and then the item's version, all in one
 * transaction. A successful change stores the row and then announces it, and the sequence number
 * that returns goes into the answer. Purged items stay behind as rows with an empty encOverview,
 * which the other checks rely on.
 */
#include "service/item_service.h"

#include "service/vault_access.h"
#include "service/wire_records.h"
#include "store/file_store.h"
#include "store/item_store.h"

namespace obelin::server {
namespace {

// Sends the current row along with the 409, so the client can reconcile without another request.
std::unexpected<ApiError> conflict(const ItemRecord& current) {
  return fail(409, "This item was changed on another device", {{"serverItem", itemJson(current)}});
}

// Finds an item through a vault the caller belongs to; anything else is not found.
Result<std::pair<ItemRecord, VaultAccess>> editable(Store& store, const std::string& id,
                                                    const std::string& accountId) {
  auto item = store.items().item(id, accountId);
  if (!item) return fail(404, "Item not found");
  auto access = requireMember(store, item->vaultId, accountId);
  if (!access) return fail(404, "Item not found");
  // The role is tested only after membership is proven, so 403 is seen only by people who already
  // have access to the vault.
  if (access->second.role == "viewer")
    return fail(403, "You can view this vault but not change it");
  return std::pair{*item, *access};
}

}  // namespace

// Returns one page of at most feedPageSize changes after the cursor; nextCursor is where the
// following call continues while more is true.
Result<nlohmann::json> ItemService::feed(const Caller& c, std::int64_t since) {
  return ctx_.store->read([&]() -> Result<nlohmann::json> {
    auto page = ctx_.store->items().page(c.accountId, since, ctx_.config.feedPageSize);
    auto rows = nlohmann::json::array();
    for (const auto& item : page.items) rows.push_back(itemJson(item));
    return nlohmann::json{
        {"items", std::move(rows)}, {"nextCursor", page.nextCursor}, {"more", page.more}};
  });
}

Result<Created> ItemService::create(const Caller& c, const ItemWrite& w) {
  return ctx_.store->write([&]() -> Result<Created> {
    auto access = requireEditor(*ctx_.store, w.vaultId, c.accountId);
    if (!access) return std::unexpected(access.error());
    if (auto r = checkKeyVersion(access->first, w.vaultKeyVersion); !r) {
      return std::unexpected(r.error());
    }
    auto& items = ctx_.store->items();
    if (auto existing = items.item(w.id, c.accountId)) {
      // A create repeated after a lost answer finds its own item.
      if (existing->vaultId == w.vaultId && existing->encOverview == w.encOverview &&
          existing->encDetails == w.encDetails) {
        return Created{itemJson(*existing), false};
      }
      // Same vault but different content is a conflict the caller may see. An id held in another
      // vault gets a plain 409 without the row.
      if (existing->vaultId == w.vaultId) return conflict(*existing);
      return fail(409, "An item with that id already exists");
    }
    // A new item starts at version 1 with seq 0; announce supplies the real seq after the insert.
    ItemRecord row{w.id, w.vaultId, w.encOverview, w.encDetails, 1, std::nullopt, ctx_.now(), 0};
    items.insert(row);
    row.seq = items.announce(row.id, row.vaultId, c.accountId);
    return Created{itemJson(row), true};
  });
}

Result<nlohmann::json> ItemService::update(const Caller& c, const ItemWrite& w) {
  return ctx_.store->write([&]() -> Result<nlohmann::json> {
    auto found = editable(*ctx_.store, w.id, c.accountId);
    if (!found) return std::unexpected(found.error());
    auto& [row, access] = *found;
    if (auto r = checkKeyVersion(access.first, w.vaultKeyVersion); !r) {
      return std::unexpected(r.error());
    }
    // A missing expectedVersion compares unequal to any version, so it conflicts too. With the row
    // at version 3, an update expecting 3 stores 4, and a second device still expecting 3 gets
    // 409. A purged item can't be brought back this way.
    if (row.version != w.expectedVersion || row.encOverview.empty()) return conflict(row);
    row.encOverview = w.encOverview;
    row.encDetails = w.encDetails;
    row.version += 1;
    row.deletedAt.reset();  // an update of a trashed item restores it
    row.updatedAt = ctx_.now();
    auto& items = ctx_.store->items();
    items.update(row);
    row.seq = items.announce(row.id, row.vaultId, c.accountId);
    return itemJson(row);
  });
}

Result<nlohmann::json> ItemService::remove(const Caller& c, const std::string& id,
                                           std::int64_t expectedVersion, bool purge) {
  return ctx_.store->write([&]() -> Result<nlohmann::json> {
    auto found = editable(*ctx_.store, id, c.accountId);
    if (!found) return std::unexpected(found.error());
    auto& row = found->first;
    // Purging twice succeeds without a new version or announcement, whatever version was expected,
    // so a retry after a lost answer is harmless.
    if (row.encOverview.empty()) {
      if (purge) return itemJson(row);
      return conflict(row);
    }
    if (row.version != expectedVersion) return conflict(row);
    const auto now = ctx_.now();
    // Keeps the first deletion time when an item already in the trash is deleted or purged.
    if (!row.deletedAt) row.deletedAt = now;
    // Purging empties both ciphertexts and drops the attachments but keeps the row, so that the
    // deletion can still be announced.
    if (purge) {
      row.encOverview.clear();
      row.encDetails.clear();
      ctx_.store->files().removeForItem(id);
    }
    row.version += 1;
    row.updatedAt = now;
    auto& items = ctx_.store->items();
    items.update(row);
    row.seq = items.announce(row.id, row.vaultId, c.accountId);
    return itemJson(row);
  });
}

}  // namespace obelin::server
