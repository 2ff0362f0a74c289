# The player account below its screens: session envelope and secure store, guest credential,
# game-server endpoint and REST client, the bounded account HTTP client, the session service,
# subject-bound sessions and account RPCs, and the account settings. Qt Core and Network.
set(VAYLO_NAKAMA_URL "https://nakama.vaylo.app" CACHE STRING "Game-server origin of this build")
set(VAYLO_NAKAMA_SERVER_KEY "4e5fce49ca9a9f56a98fca7a8222d235cb0abd99b973838af9ca07b61d2c0915" CACHE STRING "Game-server client key of this build")
set(VAYLO_OIDC_ISSUER "https://id.vaylo.app" CACHE STRING "Identity-service issuer (empty: no sign-in)")
set(VAYLO_OIDC_CLIENT_ID "vaylo-desktop" CACHE STRING "Public OIDC client identifier (empty: no sign-in)")

set(account_dir ${CMAKE_CURRENT_LIST_DIR}/..)
add_library(vaylo_account STATIC
  ${account_dir}/config/account_build_settings.cpp
  ${account_dir}/config/app_platform_account_config.cpp
  ${account_dir}/platform/strict_json.cpp
  ${account_dir}/platform/secure_storage.cpp
  ${account_dir}/platform/bounded_account_http_client.cpp
  ${account_dir}/platform/nakama/nakama_session.cpp
  ${account_dir}/platform/nakama/nakama_session_envelope.cpp
  ${account_dir}/platform/nakama/secure_nakama_session_store.cpp
  ${account_dir}/platform/nakama/nakama_guest_credential.cpp
  ${account_dir}/platform/nakama/nakama_endpoint.cpp
  ${account_dir}/platform/nakama/nakama_client.cpp
  ${account_dir}/platform/nakama/nakama_session_service.cpp
  ${account_dir}/platform/nakama/subject_bound_nakama_session.cpp
  ${account_dir}/platform/nakama/app_platform_rpc_failure.cpp
)
set_target_properties(vaylo_account PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
set_source_files_properties(${account_dir}/config/account_build_settings.cpp PROPERTIES
  COMPILE_DEFINITIONS "VAYLO_NAKAMA_URL=\"${VAYLO_NAKAMA_URL}\";VAYLO_NAKAMA_SERVER_KEY=\"${VAYLO_NAKAMA_SERVER_KEY}\";VAYLO_OIDC_ISSUER=\"${VAYLO_OIDC_ISSUER}\";VAYLO_OIDC_CLIENT_ID=\"${VAYLO_OIDC_CLIENT_ID}\"")
target_link_libraries(vaylo_account PUBLIC vaylo_toolkit_base vaylo_toolkit_core Qt6::Core Qt6::Network
  QCoro6::Core QCoro6::Network nlohmann_json::nlohmann_json)
vaylo_app_component(vaylo_account)
