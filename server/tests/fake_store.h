/*
 * Offers an in-memory Store for testing services without a database. Three small stores for
 * vaults, items and files all work on one FakeData held by FakeStore, so a change made through one
 * is seen by the others. The transaction function locks that data, copies it, and puts the copy
 * back when a write fails. Account, session, MFA and share stores come from the unkept set, and so
 * do the answers of the vault methods this fake does not support.
 */
#pragma once

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>

#include "store/store.h"
#include "unkept_stores.h"

namespace obelin::server::testing {

// What the in-memory store keeps: vaults with members, items with each account's feed, files.
struct FakeData {
  std::map<std::string, VaultRecord> vaults;
  std::map<std::pair<std::string, std::string>, Membership> members;  // (vault, account)
  std::map<std::string, ItemRecord> items;
  // There is one entry per account and item, so announcing an item again moves it to a later
  // position instead of listing it twice.
  std::map<std::pair<std::string, std::string>, std::int64_t> feed;  // (account, item) -> seq
  // One counter serves all accounts and is raised before use, so the first position is 1 and a
  // reader starting from 0 misses nothing.
  std::int64_t lastSeq = 0;
  std::map<std::string, std::pair<FileRecord, Bytes>> files;
};

class FakeVaultStore final : public VaultStore {
 public:
  explicit FakeVaultStore(FakeData& d) : d_(d) {}

  std::optional<VaultRecord> vault(const std::string& id) override { return find(d_.vaults, id); }
  void insertVault(const VaultRecord& v) override { d_.vaults[v.id] = v; }
  void setName(const std::string& id, const std::string& encName) override {
    // Setters use at, which throws std::out_of_range for an unknown id. A test that changes a
    // vault it never inserted fails loudly instead of creating an empty one.
    d_.vaults.at(id).encName = encName;
  }
  void setNeedsRotation(const std::string& id, bool value) override {
    d_.vaults.at(id).needsRotation = value;
  }
  void setTravelSafe(const std::string& id, bool value) override {
    d_.vaults.at(id).travelSafe = value;
  }
  void setKeyVersion(const std::string& id, std::int64_t version) override {
    d_.vaults.at(id).keyVersion = version;
  }
  // Memberships go with the vault, but its items, feed entries and files stay in the data. The
  // feed no longer shows them, because it asks for a membership.
  void removeVault(const std::string& id) override {
    d_.vaults.erase(id);
    std::erase_if(d_.members, [&](const auto& kv) { return kv.first.first == id; });
  }
  std::vector<std::string> ownedBy(const std::string& accountId) override {
    std::vector<std::string> out;
    for (const auto& [id, v] : d_.vaults) {
      if (v.ownerId == accountId) out.push_back(id);
    }
    return out;
  }

  std::optional<Membership> membership(const std::string& vaultId,
                                       const std::string& accountId) override {
    return find(d_.members, std::pair{vaultId, accountId});
  }
  void insertMember(const Membership& m) override { d_.members[{m.vaultId, m.accountId}] = m; }
  void setMemberKey(const std::string& vaultId, const std::string& accountId,
                    const std::string& encVaultKey, std::int64_t version) override {
    auto& m = d_.members.at({vaultId, accountId});
    m.encVaultKey = encVaultKey;
    m.memberKeyVersion = version;
  }
  void setRole(const std::string& vaultId, const std::string& accountId,
               const std::string& role) override {
    d_.members.at({vaultId, accountId}).role = role;
  }
  void removeMember(const std::string& vaultId, const std::string& accountId) override {
    d_.members.erase({vaultId, accountId});
  }
  // There is no return statement here or in the similar methods below, so unkept must never
  // return.
  std::vector<MemberInfo> members(const std::string&) override { unkept("VaultStore::members"); }
  std::int64_t memberCount(const std::string& vaultId) override {
    return std::ranges::count_if(d_.members,
                                 [&](const auto& kv) { return kv.first.first == vaultId; });
  }
  std::vector<std::pair<VaultRecord, Membership>> visibleTo(const std::string&) override {
    unkept("VaultStore::visibleTo");
  }
  std::vector<std::string> hiddenByTravel(const std::string&) override {
    unkept("VaultStore::hiddenByTravel");
  }
  std::vector<std::string> travellingMembers(const std::string&) override {
    unkept("VaultStore::travellingMembers");
  }
  void insertPendingKey(const std::string&, const PendingKey&) override {
    unkept("VaultStore::insertPendingKey");
  }
  std::vector<std::pair<PendingKey, std::string>> pendingKeysFor(const std::string&,
                                                                 const std::string&,
                                                                 std::int64_t) override {
    unkept("VaultStore::pendingKeysFor");
  }
  void putInvite(const InviteRecord&) override { unkept("VaultStore::putInvite"); }
  std::optional<InviteRecord> invite(const std::string&) override { unkept("VaultStore::invite"); }
  std::vector<InviteRecord> invitesForVault(const std::string&) override {
    unkept("VaultStore::invitesForVault");
  }
  std::vector<InviteRecord> invitesForRecipient(const std::string&) override {
    unkept("VaultStore::invitesForRecipient");
  }
  void removeInvite(const std::string&) override { unkept("VaultStore::removeInvite"); }

 private:
  // Returns a copy of the value or nothing, so callers can change the result without touching the
  // stored data.
  template <class Map, class Key>
  static std::optional<typename Map::mapped_type> find(const Map& map, const Key& key) {
    auto it = map.find(key);
    if (it == map.end()) return std::nullopt;
    return it->second;
  }
  FakeData& d_;
};

// Travel mode lives on accounts, which this fake leaves out: its feed shows every vault.
class FakeItemStore final : public ItemStore {
 public:
  explicit FakeItemStore(FakeData& d) : d_(d) {}

  // The seq belongs to the asking account, so the one in the stored row is replaced by that
  // account's feed position, or 0 if the item was never announced to it.
  std::optional<ItemRecord> item(const std::string& id, const std::string& forAccount) override {
    auto it = d_.items.find(id);
    if (it == d_.items.end()) return std::nullopt;
    auto row = it->second;
    row.seq = seqOf(forAccount, id);
    return row;
  }
  // Storing a row does not put it in any feed. A service has to call announce after insert or
  // update, or no member will see the change.
  void insert(const ItemRecord& item) override { d_.items[item.id] = item; }
  void update(const ItemRecord& item) override { d_.items.at(item.id) = item; }
  // Gives each member of the vault a position of its own and returns the caller's. With lastSeq at
  // 7 and two members, they get 8 and 9. A caller who is not a member gets an earlier position if
  // there is one, otherwise 0.
  std::int64_t announce(const std::string& itemId, const std::string& vaultId,
                        const std::string& accountId) override {
    for (const auto& [key, m] : d_.members) {
      if (key.first == vaultId) d_.feed[{m.accountId, itemId}] = ++d_.lastSeq;
    }
    return seqOf(accountId, itemId);
  }
  // Moves all items of a vault to the end of one account's feed, so that a reader whose cursor is
  // already past them receives them again.
  void refeedVault(const std::string& vaultId, const std::string& accountId) override {
    for (const auto& [id, row] : d_.items) {
      if (row.vaultId == vaultId) d_.feed[{accountId, id}] = ++d_.lastSeq;
    }
  }
  // Returns the account's entries after since, oldest first. With positions 5, 8 and 9, since 4
  // and limit 2, the page holds 5 and 8, more is true and nextCursor is 8, so the next call starts
  // with 9.
  FeedPage page(const std::string& accountId, std::int64_t since, std::int64_t limit) override {
    FeedPage page;
    page.nextCursor = since;
    std::vector<ItemRecord> rows;
    for (const auto& [key, seq] : d_.feed) {
      const auto& row = d_.items.at(key.second);
      if (key.first != accountId || seq <= since) continue;
      // Feed entries outlive a removed membership, so the right to see them is checked on each
      // read.
      if (!d_.members.contains({row.vaultId, accountId})) continue;
      rows.push_back(row);
      rows.back().seq = seq;
    }
    // The map is ordered by account and item id, not by position. Sorting has to come before the
    // cut, or the cursor would jump past rows that were dropped.
    std::ranges::sort(rows, {}, &ItemRecord::seq);
    page.more = static_cast<std::int64_t>(rows.size()) > limit;
    if (page.more) rows.resize(static_cast<std::size_t>(limit));
    // An empty page leaves the cursor at since, so a reader that is up to date keeps its place.
    if (!rows.empty()) page.nextCursor = rows.back().seq;
    page.items = std::move(rows);
    return page;
  }
  std::vector<std::pair<std::string, std::int64_t>> liveVersions(
      const std::string& vaultId) override {
    std::vector<std::pair<std::string, std::int64_t>> out;
    for (const auto& [id, row] : d_.items) {
      // A row with an empty overview does not count as live and is left out.
      if (row.vaultId == vaultId && !row.encOverview.empty()) out.emplace_back(id, row.version);
    }
    return out;
  }

 private:
  std::int64_t seqOf(const std::string& accountId, const std::string& itemId) const {
    auto it = d_.feed.find({accountId, itemId});
    return it == d_.feed.end() ? 0 : it->second;
  }
  FakeData& d_;
};

class FakeFileStore final : public FileStore {
 public:
  explicit FakeFileStore(FakeData& d) : d_(d) {}

  std::optional<FileRecord> file(const std::string& id) override {
    auto it = d_.files.find(id);
    if (it == d_.files.end()) return std::nullopt;
    return it->second.first;
  }
  std::optional<Bytes> data(const std::string& id) override {
    auto it = d_.files.find(id);
    if (it == d_.files.end()) return std::nullopt;
    return it->second.second;
  }
  void insert(const FileRecord& f, const Bytes& data) override { d_.files[f.id] = {f, data}; }
  void remove(const std::string& id) override { d_.files.erase(id); }
  void removeForItem(const std::string& itemId) override {
    std::erase_if(d_.files, [&](const auto& kv) { return kv.second.first.itemId == itemId; });
  }
  // Adds up the sizes written in the file records, not the lengths of the stored bytes, so a test
  // can fill a quota without large data.
  std::int64_t usedBy(const std::string& accountId) override {
    std::int64_t used = 0;
    for (const auto& [id, f] : d_.files) {
      if (f.first.accountId == accountId) used += f.first.size;
    }
    return used;
  }

 private:
  FakeData& d_;
};

// An in-memory store for service tests: a write that returns an error restores the data it
// started from, as the real backends roll back.
class FakeStore final : public Store {
 public:
  AccountStore& accounts() override { return accounts_; }
  SessionStore& sessions() override { return sessions_; }
  MfaStore& mfa() override { return mfa_; }
  VaultStore& vaults() override { return vaults_; }
  ItemStore& items() override { return items_; }
  FileStore& files() override { return files_; }
  ShareStore& shares() override { return shares_; }

  // Hands out the data without taking the lock, so read it only when no transaction is running.
  const FakeData& data() const { return data_; }

 protected:
  // Runs the body under a lock that is not recursive, so the body must not open another
  // transaction on this store. If a writing body returns false, or any body throws, the copy is
  // put back. The copy is assigned into data_ itself, which keeps the references held by the three
  // stores valid. The result is always success, so storage failures cannot be tested with this
  // fake.
  std::expected<void, std::string> transaction(bool writes,
                                               const std::function<bool()>& body) override {
    std::lock_guard lock(mutex_);
    const auto before = data_;
    try {
      if (!body() && writes) data_ = before;
    } catch (...) {
      data_ = before;
      throw;
    }
    return {};
  }

 private:
  std::mutex mutex_;
  FakeData data_;
  UnkeptAccountStore accounts_;
  UnkeptSessionStore sessions_;
  UnkeptMfaStore mfa_;
  FakeVaultStore vaults_{data_};
  FakeItemStore items_{data_};
  FakeFileStore files_{data_};
  UnkeptShareStore shares_;
};

}  // namespace obelin::server::testing
