/*
 * Hands the module's reflected types, one call each, to the engine's type registry. The list is
 * kept by hand: a type that should be registered needs both its header included above and a line
 * in the function. The function takes nothing, returns nothing and holds no state of its own.
 */
#include "activity/ActivityTypes.h"

#include "activity/AbstractLoader.h"
#include "activity/AbstractTcpClient.h"
#include "activity/AssetLoader.h"
#include "activity/BrokerSocket.h"
#include "activity/CacheLoader.h"
#include "activity/CSharpInterface.h"
#include "activity/PanelManager.h"
#include "activity/ShowErrorPanel.h"
#include "activity/RemoteConfig.h"
#include "activity/RemoteConfigBrokerSocket.h"
#include "activity/DraggableButton.h"
#include "activity/ImagePartner.h"
#include "activity/Logger.h"
#include "activity/ObelSocket.h"
#include "activity/Tessaly.h"
#include "activity/UserData.h"
#include "activity/WwwLoader.h"

namespace com::quorrel::tessaly {

void RegisterActivityTypes() {
    engine::RegisterType<LogHook>();
    engine::RegisterType<LogConsole>();
    engine::RegisterType<DragEvent>();
    engine::RegisterType<DraggableButton>();
    engine::RegisterType<ImagePartner>();
    engine::RegisterType<Tessaly>();
    engine::RegisterType<UserData>();
    engine::RegisterType<AbstractTcpClient>();
    engine::RegisterType<ObelSocket>();
    engine::RegisterType<BrokerSocket>();
    engine::RegisterType<RemoteConfigBrokerSocket>();
    engine::RegisterType<RemoteConfig>();
    engine::RegisterType<WwwLoader>();
    engine::RegisterType<AbstractLoader>();
    engine::RegisterType<CacheLoader>();
    // AssetLoader and BundleLoader both come from AssetLoader.h, where KIV_TYPE ties each to its
    // base AbstractLoader and to its full name. A class without such a declaration, such as
    // AssetConfigDict there, is plain C++ and has no line here.
    engine::RegisterType<AssetLoader>();
    engine::RegisterType<BundleLoader>();
    engine::RegisterType<CSharpInterface>();
    engine::RegisterType<PanelManager>();
    engine::RegisterType<PanelOnDestroyHook>();
    engine::RegisterType<TextPartner>();
    engine::RegisterType<UISpritePartner>();
    engine::RegisterType<ShowErrorPanel>();
}

}  // namespace com::quorrel::tessaly
