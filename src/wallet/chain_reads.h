#pragma once
// The home screen's reads of the chain, over the connection's current client
// and API root (taken when the read starts).

#include "wallet/amounts.h"
#include "wallet/node_connection.h"

#include <QCoro/QCoroTask>

#include <string>

namespace nuv::wallet {

// The chain's name as the wallet shows it: "system_chain" through
// nuvWalletChainDisplayName, "NUV" when the node gave no result. A failed
// request (or no client) throws.
QCoro::Task<std::string> readChainDisplayName(const NuvWalletProvider& connection);

// The free balance of an SS58 address at the latest block; 0 for an account
// the chain does not know. An undecodable address, a failed read (or no API
// root) throws.
QCoro::Task<Amount> readFreeBalance(const NuvWalletProvider& connection, std::string address);

}  // namespace nuv::wallet
