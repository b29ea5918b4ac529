<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en_US">
<context>
    <name></name>
    <message id="about">
        <source>About</source>
        <translation>关于</translation>
    </message>
    <message id="accesscontroltitle">
        <source>Grant the required permissions for full remote access functionality</source>
        <translation>请授予所需权限，以使用完整的远程访问功能</translation>
    </message>
    <message id="accessibilitydesc">
        <source>1. Go to System Preferences → Privacy and select the 'Accessibility' settings.
2. Click the '+' symbol to add an application.
3. Enter your password.
4. Select the Talvion Remote application from the 'Applications' folder.</source>
        <translation>1. 打开 系统偏好设置 → 隐私，选择“辅助功能”设置。
2. 点击“+”符号添加应用程序。
3. 输入您的密码。
4. 在“应用程序”文件夹中选择 Talvion Remote 应用程序。</translation>
    </message>
    <message id="accessibilitylabel">
        <source>Accessibility</source>
        <translation>辅助功能</translation>
    </message>
    <message id="accessibilitysubtitle">
        <source>Talvion Remote requires accessibility to control your mouse and keyboard</source>
        <translation>Talvion Remote 需要辅助功能权限才能控制您的鼠标和键盘</translation>
    </message>
    <message id="adddevice">
        <source>Add device to your address book</source>
        <translation>将设备添加到您的通讯录</translation>
    </message>
    <message id="addremoteconnectionlabel">
        <source>Add remote connection</source>
        <translation>添加远程连接</translation>
    </message>
    <message id="addressbook">
        <source>Address Book</source>
        <translation>通讯录</translation>
    </message>
    <message id="addressbooklist">
        <source>You are in these address books:</source>
        <translation>您在以下通讯录中：</translation>
    </message>
    <message id="addressbookpassword">
        <source>Address book password:</source>
        <translation>通讯录密码：</translation>
    </message>
    <message id="addtoaddressbook">
        <source>You have added %1 to your address book</source>
        <extracomment>%1: name</extracomment>
        <translation>您已将 %1 添加到通讯录</translation>
    </message>
    <message id="administrationlabel">
        <source>Administration area</source>
        <translation>管理区域</translation>
    </message>
    <message id="allowed">
        <source>Allowed</source>
        <translation>已允许</translation>
    </message>
    <message id="allowonlyviewwing">
        <source>Allow view only (no remote control)</source>
        <translation>仅允许查看（不允许远程控制）</translation>
    </message>
    <message id="automationlabel">
        <source>Finder window control</source>
        <translation>Finder 窗口控制</translation>
    </message>
    <message id="automationsubtitle">
        <source>required for drag &amp; drop function</source>
        <translation>拖放功能所需</translation>
    </message>
    <message id="avoidclosing">
        <source>You must close all remote connections before quitting Talvion Remote</source>
        <translation>退出 Talvion Remote 之前，您必须关闭所有远程连接</translation>
    </message>
    <message id="cancellabel">
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message id="close">
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message id="closed">
        <source>closed</source>
        <translation>已关闭</translation>
    </message>
    <message id="closesessionlabel">
        <source>Disconnect</source>
        <translation>断开连接</translation>
    </message>
    <message id="companyname">
        <source>Company</source>
        <translation>公司</translation>
    </message>
    <message id="computerdesc">
        <source>Computer Description</source>
        <translation>计算机描述</translation>
    </message>
    <message id="confirmclose">
        <source>Do you really want to close this connection?</source>
        <translation>您确定要关闭此连接吗？</translation>
    </message>
    <message id="confirmdeleting">
        <source>You are deleting the items from the folder %1, are you sure?</source>
        <extracomment>%1: folder</extracomment>
        <translation>您正在删除文件夹 %1 中的项目，确定吗？</translation>
    </message>
    <message id="confirmdialogbutton">
        <source>Are you sure?</source>
        <translation>您确定吗？</translation>
    </message>
    <message id="confirmlabel">
        <source>Confirm</source>
        <translation>确认</translation>
    </message>
    <message id="connect">
        <source>Connect Now</source>
        <translation>现在连接</translation>
    </message>
    <message id="connectedfooter">
        <source>Connected to</source>
        <translation>已连接到</translation>
    </message>
    <message id="connecting">
        <source>Connecting...</source>
        <translation>正在连接...</translation>
    </message>
    <message id="connectioninvite">
        <source>Connection invitation</source>
        <translation>连接邀请</translation>
    </message>
    <message id="connections">
        <source>Connections</source>
        <translation>连接</translation>
    </message>
    <message id="connectionto">
        <source>Connection to</source>
        <translation>连接到</translation>
    </message>
    <message id="continuebutton">
        <source>Continue</source>
        <translation>继续</translation>
    </message>
    <message id="controlremotecomputer">
        <source>Control Remote Computer</source>
        <translation>控制远程计算机</translation>
    </message>
    <message id="copylabel">
        <source>Copy</source>
        <translation>复制</translation>
    </message>
    <message id="credentialsnotvalid">
        <source>Credentials are not valid, please try again</source>
        <translation>凭据无效，请重试</translation>
    </message>
    <message id="custompasslabel">
        <source>Set a custom password to access this device</source>
        <translation>设置访问此设备的自定义密码</translation>
    </message>
    <message id="custompassword">
        <source>Custom password</source>
        <translation>自定义密码</translation>
    </message>
    <message id="custompasswordaddressbook">
        <source>Set a custom password to access the address book</source>
        <translation>设置访问通讯录的自定义密码</translation>
    </message>
    <message id="cutlabel">
        <source>Cut</source>
        <translation>剪切</translation>
    </message>
    <message id="datemodifiedlabel">
        <source>Date modified</source>
        <translation>修改日期</translation>
    </message>
    <message id="deletedfileLabel">
        <source>Sending the file to %1 was cancelled</source>
        <extracomment>%1: name</extracomment>
        <translation>向 %1 发送文件已取消</translation>
    </message>
    <message id="descriptionlabel">
        <source>Description</source>
        <translation>描述</translation>
    </message>
    <message id="destinationlabel">
        <source>Destination</source>
        <translation>目标</translation>
    </message>
    <message id="disabletfalabel">
        <source>Disable 2FA</source>
        <translation>停用双重认证</translation>
    </message>
    <message id="duration10min">
        <source>10 minutes</source>
        <translation>10 分钟</translation>
    </message>
    <message id="duration12h">
        <source>12 hours</source>
        <translation>12 小时</translation>
    </message>
    <message id="duration15min">
        <source>15 minutes</source>
        <translation>15 分钟</translation>
    </message>
    <message id="duration1h">
        <source>1 hour</source>
        <translation>1 小时</translation>
    </message>
    <message id="duration24h">
        <source>24 hours</source>
        <translation>24 小时</translation>
    </message>
    <message id="duration2d">
        <source>2 days</source>
        <translation>2 天</translation>
    </message>
    <message id="duration2h">
        <source>2 hours</source>
        <translation>2 小时</translation>
    </message>
    <message id="duration30min">
        <source>30 minutes</source>
        <translation>30 分钟</translation>
    </message>
    <message id="duration4d">
        <source>4 days</source>
        <translation>4 天</translation>
    </message>
    <message id="duration4h">
        <source>4 hours</source>
        <translation>4 小时</translation>
    </message>
    <message id="duration7d">
        <source>7 days</source>
        <translation>7 天</translation>
    </message>
    <message id="durationlabel">
        <source>Duration</source>
        <translation>时长</translation>
    </message>
    <message id="enableaccess">
        <source>Enable unattended access</source>
        <translation>启用无人值守访问</translation>
    </message>
    <message id="err">
        <source>General connection error.</source>
        <translation>一般连接错误。</translation>
    </message>
    <message id="errorfileLabel">
        <source>Sending file %2 from %1 failed!</source>
        <extracomment>%1: first, %2: second</extracomment>
        <translation>从 %1 发送文件 %2 失败！</translation>
    </message>
    <message id="fileandfolderdesc">
        <source>1. Go to System Preferences → Privacy and select the 'Full Disk Access' settings.
2. Click the '+' symbol to add an application.
3. Enter your password.
4. Select the Talvion Remote application from the 'Applications' folder.</source>
        <translation>1. 打开 系统偏好设置 → 隐私，选择“完全磁盘访问权限”设置。
2. 点击“+”符号添加应用程序。
3. 输入您的密码。
4. 在“应用程序”文件夹中选择 Talvion Remote 应用程序。</translation>
    </message>
    <message id="fileandfolderlabel">
        <source>File and folder</source>
        <translation>文件和文件夹</translation>
    </message>
    <message id="fileandfoldersubtitle">
        <source>Talvion Remote requires access to files and folders on your computer for transfer purposes</source>
        <translation>Talvion Remote 需要访问您计算机上的文件和文件夹以进行传输</translation>
    </message>
    <message id="filebrowser">
        <source>transferred files</source>
        <translation>已传输的文件</translation>
    </message>
    <message id="filedamagedlabel">
        <source>The file %1 arrived damaged and was discarded</source>
        <extracomment>%1: name</extracomment>
        <translation>文件 %1 到达时已损坏，已被丢弃</translation>
    </message>
    <message id="fileexplorercloselabel">
        <source>Close file explorer</source>
        <translation>关闭文件浏览器</translation>
    </message>
    <message id="filelabel">
        <source>File</source>
        <translation>文件</translation>
    </message>
    <message id="filenotsavedlabel">
        <source>The file %1 could not be saved</source>
        <extracomment>%1: name</extracomment>
        <translation>无法保存文件 %1</translation>
    </message>
    <message id="filerefusedlabel">
        <source>The file %1 was refused: its name leads outside the destination folder</source>
        <extracomment>%1: name</extracomment>
        <translation>已拒绝文件 %1：其名称指向目标文件夹之外</translation>
    </message>
    <message id="filterdevices">
        <source>Filter devices</source>
        <translation>筛选设备</translation>
    </message>
    <message id="general">
        <source>General</source>
        <translation>常规</translation>
    </message>
    <message id="hnotf">
        <source>Target computer not found or wrong password</source>
        <translation>未找到目标计算机或密码错误</translation>
    </message>
    <message id="hostlabel">
        <source>Host</source>
        <translation>主机</translation>
    </message>
    <message id="idseparatedlabel">
        <source>IDs separated by commas</source>
        <translation>以逗号分隔的ID</translation>
    </message>
    <message id="infoaboutremote">
        <source>About Talvion Remote</source>
        <translation>关于 Talvion Remote</translation>
    </message>
    <message id="insertdevicepw">
        <source>Please enter your device password</source>
        <translation>请输入您的设备密码</translation>
    </message>
    <message id="invitationsinbox">
        <source>Invitations inbox</source>
        <translation>邀请收件箱</translation>
    </message>
    <message id="inviteexpires">
        <source>Expires: </source>
        <translation>到期：</translation>
    </message>
    <message id="invitefrom">
        <source> from: </source>
        <translation> 来自：</translation>
    </message>
    <message id="language">
        <source>Language</source>
        <translation>语言</translation>
    </message>
    <message id="lastconnectionlabel">
        <source>Last connection</source>
        <translation>上次连接</translation>
    </message>
    <message id="lastsessionheader">
        <source>Last Connections</source>
        <translation>最近连接</translation>
    </message>
    <message id="locallabel">
        <source>Local</source>
        <translation>本地</translation>
    </message>
    <message id="lockaftersession">
        <source>Lock screen after connection ends</source>
        <translation>连接结束后锁定屏幕</translation>
    </message>
    <message id="lockscreen">
        <source>Lock screen</source>
        <translation>锁定屏幕</translation>
    </message>
    <message id="loggedas">
        <source>Logged in as</source>
        <translation>登录身份</translation>
    </message>
    <message id="loginbutton">
        <source>Log in now</source>
        <translation>立即登录</translation>
    </message>
    <message id="logout">
        <source>Log out</source>
        <translation>退出登录</translation>
    </message>
    <message id="monitorlabel">
        <source>Screen</source>
        <translation>屏幕</translation>
    </message>
    <message id="namelabel">
        <source>Name</source>
        <translation>名称</translation>
    </message>
    <message id="newversionlabel">
        <source>New version</source>
        <translation>新版本</translation>
    </message>
    <message id="nolabel">
        <source>no</source>
        <translation>否</translation>
    </message>
    <message id="notallowaddaddress">
        <source>Do not allow adding to address book</source>
        <translation>不允许添加到通讯录</translation>
    </message>
    <message id="notallowed">
        <source>Not allowed</source>
        <translation>未允许</translation>
    </message>
    <message id="notconnected">
        <source>Not connected</source>
        <translation>未连接</translation>
    </message>
    <message id="noteslabel">
        <source>Notes</source>
        <translation>备注</translation>
    </message>
    <message id="notlogged">
        <source>Not logged in</source>
        <translation>未登录</translation>
    </message>
    <message id="oklabel">
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message id="openchat">
        <source>Open chat</source>
        <translation>打开聊天</translation>
    </message>
    <message id="openwinkey">
        <source>Show/hide Windows Start menu</source>
        <translation>显示/隐藏 Windows 开始菜单</translation>
    </message>
    <message id="operationlabel">
        <source>Operation</source>
        <translation>操作</translation>
    </message>
    <message id="operatorusername">
        <source>Operator/Master Username</source>
        <translation>操作员/主账户用户名</translation>
    </message>
    <message id="organizationlabel">
        <source>Organization</source>
        <translation>组织</translation>
    </message>
    <message id="passwordcheck">
        <source>Warning, the passwords do not match</source>
        <translation>警告，两次输入的密码不一致</translation>
    </message>
    <message id="passwordText">
        <source>Password</source>
        <translation>密码</translation>
    </message>
    <message id="passwordtooshort">
        <source>Password must be at least 6 characters long</source>
        <translation>密码长度至少为 6 个字符</translation>
    </message>
    <message id="pastelabel">
        <source>Paste</source>
        <translation>粘贴</translation>
    </message>
    <message id="pleasewaitlabel">
        <source>Please wait a moment...</source>
        <translation>请稍候...</translation>
    </message>
    <message id="progresslabel">
        <source>Progress</source>
        <translation>进度</translation>
    </message>
    <message id="quittraylabel">
        <source>Quit Talvion Remote</source>
        <translation>退出 Talvion Remote</translation>
    </message>
    <message id="reboothost">
        <source>Restart the remote device</source>
        <translation>重启远程设备</translation>
    </message>
    <message id="remotecommands">
        <source>Remote commands</source>
        <translation>远程命令</translation>
    </message>
    <message id="remoteIDText">
        <source>Remote ID</source>
        <translation>远程ID</translation>
    </message>
    <message id="remotelabel">
        <source>Remote control</source>
        <translation>远程控制</translation>
    </message>
    <message id="remove">
        <source>Remove</source>
        <translation>移除</translation>
    </message>
    <message id="removeddevicefromtheaddressbook">
        <source>You have removed the device from the address book</source>
        <translation>您已将该设备从通讯录中移除</translation>
    </message>
    <message id="requestaccesslabel">
        <source>Request access</source>
        <translation>请求访问</translation>
    </message>
    <message id="retypecustompassword">
        <source>Re-enter custom password</source>
        <translation>再次输入自定义密码</translation>
    </message>
    <message id="runatload">
        <source>Run at startup</source>
        <translation>开机时运行</translation>
    </message>
    <message id="runshell">
        <source>Run shell</source>
        <translation>运行 Shell</translation>
    </message>
    <message id="saveallbutton">
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message id="screenrecordingdesc">
        <source>1. Go to System Preferences → Privacy and select the 'Screen Recording' settings.
2. Click the '+' symbol to add an application.
3. Enter your password.
4. Select the Talvion Remote application from the 'Applications' folder.</source>
        <translation>1. 打开 系统偏好设置 → 隐私，选择“屏幕录制”设置。
2. 点击“+”符号添加应用程序。
3. 输入您的密码。
4. 在“应用程序”文件夹中选择 Talvion Remote 应用程序。</translation>
    </message>
    <message id="screenrecordinglabel">
        <source>Screen recording</source>
        <translation>屏幕录制</translation>
    </message>
    <message id="screenrecordingsubtitle">
        <source>Talvion Remote requires screen recording to fully show your screen to remote users.</source>
        <translation>Talvion Remote 需要屏幕录制权限，才能向远程用户完整显示您的屏幕。</translation>
    </message>
    <message id="security">
        <source>Security</source>
        <translation>安全</translation>
    </message>
    <message id="selectalllabel">
        <source>Select all</source>
        <translation>全选</translation>
    </message>
    <message id="sendinvites">
        <source>Send invitation</source>
        <translation>发送邀请</translation>
    </message>
    <message id="sessioninvites">
        <source>Invitations</source>
        <translation>邀请</translation>
    </message>
    <message id="sessionlabel">
        <source>Session</source>
        <translation>会话</translation>
    </message>
    <message id="setpasswordlabel">
        <source>Set password</source>
        <translation>设置密码</translation>
    </message>
    <message id="settingslabel">
        <source>Settings</source>
        <translation>设置</translation>
    </message>
    <message id="settingssaved">
        <source>Settings saved</source>
        <translation>设置已保存</translation>
    </message>
    <message id="showdesktop">
        <source>Show desktop</source>
        <translation>显示桌面</translation>
    </message>
    <message id="showdownloadslabel">
        <source>Show downloads</source>
        <translation>显示下载</translation>
    </message>
    <message id="showsecurityscreen">
        <source>Show security screen</source>
        <translation>显示安全屏幕</translation>
    </message>
    <message id="showtraylabel">
        <source>Show Talvion Remote</source>
        <translation>显示 Talvion Remote</translation>
    </message>
    <message id="sizelabel">
        <source>Size</source>
        <translation>大小</translation>
    </message>
    <message id="skipinfo">
        <source>Skip info screen</source>
        <translation>跳过介绍页面</translation>
    </message>
    <message id="splash1">
        <source>Free remote desktop software for remote support, remote access and working from home.</source>
        <translation>免费的远程桌面软件，适用于远程支持、远程访问和居家办公。</translation>
    </message>
    <message id="splash2">
        <source>Talvion Remote is a simple and efficient solution for working from home. You can quickly organize a home office solution for your entire team. You can configure individual permissions and obtain detailed connection statistics.</source>
        <translation>Talvion Remote 是一款简单高效的居家办公解决方案。您可以快速为整个团队搭建居家办公环境，设置个人权限，并获取详细的连接统计数据。</translation>
    </message>
    <message id="splash3">
        <source>With Talvion Remote you can establish connections to and from any device: Windows, macOS, iOS and Android. You have several advanced features to maximize your productivity and remote support services.</source>
        <translation>使用 Talvion Remote，您可以在任何设备之间建立连接：Windows、macOS、iOS 和 Android。多项高级功能可帮助您最大限度地提高工作效率和远程支持服务质量。</translation>
    </message>
    <message id="splash4">
        <source>Under Windows and macOS, you can install Talvion Remote as a service for unattended access. Create an address book with remote computers to provide remote support to your customers at any time.</source>
        <translation>在 Windows 和 macOS 上，您可以将 Talvion Remote 安装为服务，实现无人值守访问。创建包含远程计算机的通讯录，随时为您的客户提供远程支持。</translation>
    </message>
    <message id="systemaccessgranted">
        <source>System access granted</source>
        <translation>已授予系统访问权限</translation>
    </message>
    <message id="systemaccessnotgranted">
        <source>Missing or incomplete system access permissions</source>
        <translation>系统访问权限缺失或不完整</translation>
    </message>
    <message id="taskview">
        <source>Task View</source>
        <translation>任务视图</translation>
    </message>
    <message id="tfadialogtitle">
        <source>Enable two-factor authentication</source>
        <translation>启用双重认证</translation>
    </message>
    <message id="tfadisabled">
        <source>Two-factor authentication successfully disabled</source>
        <translation>已成功停用双重认证</translation>
    </message>
    <message id="tfaenabled">
        <source>Two-factor authentication successfully enabled</source>
        <translation>已成功启用双重认证</translation>
    </message>
    <message id="tfainvalid">
        <source>Authentication code error, please try again</source>
        <translation>验证码错误，请重试</translation>
    </message>
    <message id="tfanotenabled">
        <source>Two-factor authentication not enabled</source>
        <translation>未启用双重认证</translation>
    </message>
    <message id="tfatitle">
        <source>Enter the two-factor authentication code</source>
        <translation>请输入双重认证验证码</translation>
    </message>
    <message id="typeamessage">
        <source>Type a message</source>
        <translation>输入消息</translation>
    </message>
    <message id="undolabel">
        <source>Undo</source>
        <translation>撤销</translation>
    </message>
    <message id="updatehost">
        <source>Update remote device</source>
        <translation>更新远程设备</translation>
    </message>
    <message id="version">
        <source>Version</source>
        <translation>版本</translation>
    </message>
    <message id="wakelock">
        <source>Screen Wake Lock</source>
        <translation>屏幕常亮</translation>
    </message>
    <message id="wakelockdesc">
        <source>Keep the screen on while control is connected</source>
        <translation>远程控制连接期间保持屏幕常亮</translation>
    </message>
    <message id="warninglabel">
        <source>Warning</source>
        <translation>警告</translation>
    </message>
    <message id="yeslabel">
        <source>Yes</source>
        <translation>是</translation>
    </message>
    <message id="yourid">
        <source>Your ID</source>
        <translation>您的ID</translation>
    </message>
</context>
</TS>
