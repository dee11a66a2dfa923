// Prepared statements of a registry transaction. Names and data only ever reach SQL as bound
// parameters; every failure is recorded in the transaction so that the call can answer it.
#include "layer/registry/registry_store.h"

namespace {

void Record(Transaction* tx, int result)
{
    if (tx->sqliteError == SQLITE_OK)
        tx->sqliteError = result;
}

}  // namespace

Statement::Statement(Transaction* tx, const char* sql) : tx_(tx), statement_(nullptr)
{
    int result = sqlite3_prepare_v2(tx->db, sql, -1, &statement_, nullptr);
    if (result != SQLITE_OK) {
        Record(tx, result);
        statement_ = nullptr;
    }
}

Statement::~Statement()
{
    sqlite3_finalize(statement_);
}

void Statement::BindInt(int index, int64_t value)
{
    if (statement_ != nullptr)
        sqlite3_bind_int64(statement_, index, value);
}

void Statement::BindBytes(int index, const void* data, size_t length)
{
    if (statement_ == nullptr)
        return;
    // A null pointer would bind NULL; an empty blob needs a real address.
    static const char empty = 0;
    sqlite3_bind_blob64(statement_, index, data != nullptr ? data : &empty, length, SQLITE_TRANSIENT);
}

void Statement::BindText(int index, const std::string& bytes)
{
    BindBytes(index, bytes.data(), bytes.size());
}

int Statement::Step(void)
{
    if (statement_ == nullptr)
        return tx_->sqliteError != SQLITE_OK ? tx_->sqliteError : SQLITE_MISUSE;
    int result = sqlite3_step(statement_);
    if (result != SQLITE_ROW && result != SQLITE_DONE)
        Record(tx_, result);
    return result;
}

int64_t Statement::ColumnInt(int column)
{
    return sqlite3_column_int64(statement_, column);
}

std::string Statement::ColumnBytes(int column)
{
    const void* data = sqlite3_column_blob(statement_, column);
    int length = sqlite3_column_bytes(statement_, column);
    if (data == nullptr || length <= 0)
        return std::string();
    return std::string(static_cast<const char*>(data), static_cast<size_t>(length));
}
