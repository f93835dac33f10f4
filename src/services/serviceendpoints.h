#pragma once

// Paths of the online service. Most are relative to the API base
// (ServiceConfig::apiBase, ending in "/api/"); the two marked "site root" are
// relative to the base without its "api/" segment. Replies are
// {"code": 1 or 0, "msg": text, "data": ...}; after login the header "token"
// carries the login token.
namespace ServiceEndpoints {

// The admin id sent as "admin_id", "_id" or "id".
constexpr int AdminId = 260;

constexpr char Login[] = "user/loginNewNNNN";
constexpr char UserIndex[] = "user/index";
constexpr char UserVerify[] = "user/verify";
constexpr char ChangePassword[] = "user/changepwd";
constexpr char PrinterLists[] = "user/printer_lists";
constexpr char Layout[] = "common/getLayout";
constexpr char AdminParams[] = "common/getAdminParams";
constexpr char CheckUpdate[] = "common/checkUpdate";
constexpr char SettingConfig[] = "common/getSettingConfigbyid";
constexpr char RouteLines[] = "template_new/getNewLinesN";
constexpr char Category[] = "template_new/category";
constexpr char TemplateIndex[] = "template_new/index";
constexpr char ImagesByCode[] = "template_new/getImagesByCode";
constexpr char MyTemplates[] = "template/myTemplateNew";
constexpr char CutLog[] = "template/cutlogNew";
constexpr char Share[] = "template/share";
constexpr char Delete[] = "template/del";
constexpr char Open[] = "template/open";
constexpr char Save[] = "template/saveNew";
constexpr char Report[] = "template/report";

// Site root.
constexpr char ArticleList[] = "addons/cms/api/arclist";
// Site root; the region "hz", "hk", "m1" or "e1" follows.
constexpr char UploadSignature[] = "getkpxtoken/?r=";

// Served by the API host for the pin store.
constexpr char PinsPath[] = "/.well-known/pins.json";

} // namespace ServiceEndpoints
