/*
 * Stores, serves and deletes sealed attachments for vault items. Each operation runs its access
 * checks and its store work inside one store transaction, so membership, quota and file records
 * can't change between check and use. Uploading or deleting needs an editor of the vault, while
 * downloading needs only membership.
 */
#include "service/file_service.h"

#include "crypto/hashing.h"
#include "service/vault_access.h"
#include "store/file_store.h"
#include "store/item_store.h"

namespace obelin::server {

Result<std::pair<int, nlohmann::json>> FileService::upload(const Caller& c, const Upload& u,
                                                           const std::string& body) {
  // Compared as text, so the client must send the digest exactly as hex() writes it. Checking here
  // keeps a damaged body from opening a write transaction.
  if (hex(sha256(body)) != u.sha256) {
    return fail(400, "The uploaded file doesn't match its sha256");
  }
  Bytes data(body.begin(), body.end());
  return ctx_.store->write([&]() -> Result<std::pair<int, nlohmann::json>> {
    auto access = requireEditor(*ctx_.store, u.vaultId, c.accountId);
    if (!access) return std::unexpected(access.error());
    auto item = ctx_.store->items().item(u.itemId, c.accountId);
    // An empty encOverview marks a purged item, which can't take new attachments.
    if (!item || item->vaultId != u.vaultId || item->encOverview.empty()) {
      return fail(404, "That item isn't on the server");
    }
    auto& files = ctx_.store->files();
    const nlohmann::json answer = {{"id", u.id}, {"size", data.size()}, {"sha256", u.sha256}};
    // A retry of an upload that already succeeded answers 200 instead of 201. It returns before
    // the quota check, so it works even when the account is full.
    if (auto existing = files.file(u.id)) {
      if (existing->itemId == u.itemId && existing->sha256 == u.sha256)
        return std::pair{200, answer};
      return fail(409, "A different file with that id already exists");
    }
    const auto size = static_cast<std::int64_t>(data.size());
    // The uploader's account is charged, whoever owns the vault. Filling the quota exactly is
    // allowed: with 100 bytes left, a 100-byte file fits and a 101-byte one gets 507.
    if (files.usedBy(c.accountId) + size > ctx_.config.quotaBytes) {
      return fail(507, "Your attachment storage on the server is full");
    }
    files.insert(FileRecord{u.id, c.accountId, u.vaultId, u.itemId, u.sha256, size}, data);
    return std::pair{201, answer};
  });
}

Result<Bytes> FileService::download(const Caller& c, const std::string& id) {
  return ctx_.store->read([&]() -> Result<Bytes> {
    auto& files = ctx_.store->files();
    auto f = files.file(id);
    if (!f || !requireMember(*ctx_.store, f->vaultId, c.accountId))
      return fail(404, "File not found");
    return *files.data(id);
  });
}

Result<nlohmann::json> FileService::remove(const Caller& c, const std::string& id) {
  return ctx_.store->write([&]() -> Result<nlohmann::json> {
    auto& files = ctx_.store->files();
    auto f = files.file(id);
    // Outsiders get the same 404 as for an unknown id, so they can't learn that the file exists; a
    // member who may not edit gets requireEditor's error below.
    if (!f || !requireMember(*ctx_.store, f->vaultId, c.accountId))
      return fail(404, "File not found");
    if (auto access = requireEditor(*ctx_.store, f->vaultId, c.accountId); !access) {
      return std::unexpected(access.error());
    }
    files.remove(id);
    return nlohmann::json{{"deleted", true}};
  });
}

}  // namespace obelin::server
