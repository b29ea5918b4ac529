<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt_BR" sourcelanguage="en_US">
<context>
    <name></name>
    <message id="about">
        <source>About</source>
        <translation>Sobre</translation>
    </message>
    <message id="accesscontroltitle">
        <source>Grant the required permissions for full remote access functionality</source>
        <translation>Conceda as permissões necessárias para todas as funcionalidades de acesso remoto</translation>
    </message>
    <message id="accessibilitydesc">
        <source>1. Go to System Preferences → Privacy and select the 'Accessibility' settings.
2. Click the '+' symbol to add an application.
3. Enter your password.
4. Select the Talvion Remote application from the 'Applications' folder.</source>
        <translation>1. Abra Preferências do Sistema → Privacidade e selecione as definições de 'Acessibilidade'.
2. Clique no símbolo '+' para adicionar um aplicativo.
3. Digite sua senha.
4. Selecione o aplicativo Talvion Remote na pasta 'Aplicativos'.</translation>
    </message>
    <message id="accessibilitylabel">
        <source>Accessibility</source>
        <translation>Acessibilidade</translation>
    </message>
    <message id="accessibilitysubtitle">
        <source>Talvion Remote requires accessibility to control your mouse and keyboard</source>
        <translation>O Talvion Remote precisa de acessibilidade para controlar o mouse e o teclado</translation>
    </message>
    <message id="adddevice">
        <source>Add device to your address book</source>
        <translation>Adicionar o dispositivo ao seu catálogo de endereços</translation>
    </message>
    <message id="addremoteconnectionlabel">
        <source>Add remote connection</source>
        <translation>Adicionar conexão remota</translation>
    </message>
    <message id="addressbook">
        <source>Address Book</source>
        <translation>Catálogo de endereços</translation>
    </message>
    <message id="addressbooklist">
        <source>You are in these address books:</source>
        <translation>Você está nestes catálogos de endereços:</translation>
    </message>
    <message id="addressbookpassword">
        <source>Address book password:</source>
        <translation>Senha do catálogo de endereços:</translation>
    </message>
    <message id="addtoaddressbook">
        <source>You have added %1 to your address book</source>
        <extracomment>%1: name</extracomment>
        <translation>Você adicionou %1 ao seu catálogo de endereços</translation>
    </message>
    <message id="administrationlabel">
        <source>Administration area</source>
        <translation>Área de administração</translation>
    </message>
    <message id="allowed">
        <source>Allowed</source>
        <translation>Permitido</translation>
    </message>
    <message id="allowonlyviewwing">
        <source>Allow view only (no remote control)</source>
        <translation>Permitir apenas visualização (sem controle remoto)</translation>
    </message>
    <message id="automationlabel">
        <source>Finder window control</source>
        <translation>Controle das janelas do Finder</translation>
    </message>
    <message id="automationsubtitle">
        <source>required for drag &amp; drop function</source>
        <translation>necessário para a função de arrastar e soltar</translation>
    </message>
    <message id="avoidclosing">
        <source>You must close all remote connections before quitting Talvion Remote</source>
        <translation>Você deve fechar todas as conexões remotas antes de sair do Talvion Remote</translation>
    </message>
    <message id="cancellabel">
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message id="close">
        <source>Close</source>
        <translation>Fechar</translation>
    </message>
    <message id="closed">
        <source>closed</source>
        <translation>fechada</translation>
    </message>
    <message id="closesessionlabel">
        <source>Disconnect</source>
        <translation>Desconectar</translation>
    </message>
    <message id="companyname">
        <source>Company</source>
        <translation>Empresa</translation>
    </message>
    <message id="computerdesc">
        <source>Computer Description</source>
        <translation>Descrição do computador</translation>
    </message>
    <message id="confirmclose">
        <source>Do you really want to close this connection?</source>
        <translation>Deseja realmente fechar esta conexão?</translation>
    </message>
    <message id="confirmdeleting">
        <source>You are deleting the items from the folder %1, are you sure?</source>
        <extracomment>%1: folder</extracomment>
        <translation>Você está excluindo os itens da pasta %1, tem certeza?</translation>
    </message>
    <message id="confirmdialogbutton">
        <source>Are you sure?</source>
        <translation>Tem certeza?</translation>
    </message>
    <message id="confirmlabel">
        <source>Confirm</source>
        <translation>Confirmar</translation>
    </message>
    <message id="connect">
        <source>Connect Now</source>
        <translation>Conectar agora</translation>
    </message>
    <message id="connectedfooter">
        <source>Connected to</source>
        <translation>Conectado a</translation>
    </message>
    <message id="connecting">
        <source>Connecting...</source>
        <translation>Conectando...</translation>
    </message>
    <message id="connectioninvite">
        <source>Connection invitation</source>
        <translation>Convite de conexão</translation>
    </message>
    <message id="connections">
        <source>Connections</source>
        <translation>Conexões</translation>
    </message>
    <message id="connectionto">
        <source>Connection to</source>
        <translation>Conexão com</translation>
    </message>
    <message id="continuebutton">
        <source>Continue</source>
        <translation>Continuar</translation>
    </message>
    <message id="controlremotecomputer">
        <source>Control Remote Computer</source>
        <translation>Controlar computador remoto</translation>
    </message>
    <message id="copylabel">
        <source>Copy</source>
        <translation>Copiar</translation>
    </message>
    <message id="credentialsnotvalid">
        <source>Credentials are not valid, please try again</source>
        <translation>As credenciais não são válidas, tente novamente</translation>
    </message>
    <message id="custompasslabel">
        <source>Set a custom password to access this device</source>
        <translation>Defina uma senha personalizada para acessar este dispositivo</translation>
    </message>
    <message id="custompassword">
        <source>Custom password</source>
        <translation>Senha personalizada</translation>
    </message>
    <message id="custompasswordaddressbook">
        <source>Set a custom password to access the address book</source>
        <translation>Defina uma senha personalizada para acessar o catálogo de endereços</translation>
    </message>
    <message id="cutlabel">
        <source>Cut</source>
        <translation>Recortar</translation>
    </message>
    <message id="datemodifiedlabel">
        <source>Date modified</source>
        <translation>Data de modificação</translation>
    </message>
    <message id="deletedfileLabel">
        <source>Sending the file to %1 was cancelled</source>
        <extracomment>%1: name</extracomment>
        <translation>O envio do arquivo para %1 foi cancelado</translation>
    </message>
    <message id="descriptionlabel">
        <source>Description</source>
        <translation>Descrição</translation>
    </message>
    <message id="destinationlabel">
        <source>Destination</source>
        <translation>Destino</translation>
    </message>
    <message id="disabletfalabel">
        <source>Disable 2FA</source>
        <translation>Desativar 2FA</translation>
    </message>
    <message id="duration10min">
        <source>10 minutes</source>
        <translation>10 minutos</translation>
    </message>
    <message id="duration12h">
        <source>12 hours</source>
        <translation>12 horas</translation>
    </message>
    <message id="duration15min">
        <source>15 minutes</source>
        <translation>15 minutos</translation>
    </message>
    <message id="duration1h">
        <source>1 hour</source>
        <translation>1 hora</translation>
    </message>
    <message id="duration24h">
        <source>24 hours</source>
        <translation>24 horas</translation>
    </message>
    <message id="duration2d">
        <source>2 days</source>
        <translation>2 dias</translation>
    </message>
    <message id="duration2h">
        <source>2 hours</source>
        <translation>2 horas</translation>
    </message>
    <message id="duration30min">
        <source>30 minutes</source>
        <translation>30 minutos</translation>
    </message>
    <message id="duration4d">
        <source>4 days</source>
        <translation>4 dias</translation>
    </message>
    <message id="duration4h">
        <source>4 hours</source>
        <translation>4 horas</translation>
    </message>
    <message id="duration7d">
        <source>7 days</source>
        <translation>7 dias</translation>
    </message>
    <message id="durationlabel">
        <source>Duration</source>
        <translation>Duração</translation>
    </message>
    <message id="enableaccess">
        <source>Enable unattended access</source>
        <translation>Ativar o acesso não supervisionado</translation>
    </message>
    <message id="err">
        <source>General connection error.</source>
        <translation>Erro geral de conexão.</translation>
    </message>
    <message id="errorfileLabel">
        <source>Sending file %2 from %1 failed!</source>
        <extracomment>%1: first, %2: second</extracomment>
        <translation>Falha ao enviar o arquivo %2 de %1!</translation>
    </message>
    <message id="fileandfolderdesc">
        <source>1. Go to System Preferences → Privacy and select the 'Full Disk Access' settings.
2. Click the '+' symbol to add an application.
3. Enter your password.
4. Select the Talvion Remote application from the 'Applications' folder.</source>
        <translation>1. Abra Preferências do Sistema → Privacidade e selecione as definições de 'Acesso Total ao Disco'.
2. Clique no símbolo '+' para adicionar um aplicativo.
3. Digite sua senha.
4. Selecione o aplicativo Talvion Remote na pasta 'Aplicativos'.</translation>
    </message>
    <message id="fileandfolderlabel">
        <source>File and folder</source>
        <translation>Arquivos e pastas</translation>
    </message>
    <message id="fileandfoldersubtitle">
        <source>Talvion Remote requires access to files and folders on your computer for transfer purposes</source>
        <translation>O Talvion Remote precisa de acesso aos arquivos e pastas do seu computador para as transferências</translation>
    </message>
    <message id="filebrowser">
        <source>transferred files</source>
        <translation>arquivos transferidos</translation>
    </message>
    <message id="filedamagedlabel">
        <source>The file %1 arrived damaged and was discarded</source>
        <extracomment>%1: name</extracomment>
        <translation>O arquivo %1 chegou danificado e foi descartado</translation>
    </message>
    <message id="fileexplorercloselabel">
        <source>Close file explorer</source>
        <translation>Fechar o explorador de arquivos</translation>
    </message>
    <message id="filelabel">
        <source>File</source>
        <translation>Arquivo</translation>
    </message>
    <message id="filenotsavedlabel">
        <source>The file %1 could not be saved</source>
        <extracomment>%1: name</extracomment>
        <translation>Não foi possível salvar o arquivo %1</translation>
    </message>
    <message id="filerefusedlabel">
        <source>The file %1 was refused: its name leads outside the destination folder</source>
        <extracomment>%1: name</extracomment>
        <translation>O arquivo %1 foi recusado: o nome dele sai da pasta de destino</translation>
    </message>
    <message id="filterdevices">
        <source>Filter devices</source>
        <translation>Filtrar dispositivos</translation>
    </message>
    <message id="general">
        <source>General</source>
        <translation>Geral</translation>
    </message>
    <message id="hnotf">
        <source>Target computer not found or wrong password</source>
        <translation>Computador de destino não encontrado ou senha incorreta</translation>
    </message>
    <message id="hostlabel">
        <source>Host</source>
        <translation>Host</translation>
    </message>
    <message id="idseparatedlabel">
        <source>IDs separated by commas</source>
        <translation>IDs separados por vírgulas</translation>
    </message>
    <message id="infoaboutremote">
        <source>About Talvion Remote</source>
        <translation>Sobre o Talvion Remote</translation>
    </message>
    <message id="insertdevicepw">
        <source>Please enter your device password</source>
        <translation>Digite a senha do seu dispositivo</translation>
    </message>
    <message id="invitationsinbox">
        <source>Invitations inbox</source>
        <translation>Caixa de convites</translation>
    </message>
    <message id="inviteexpires">
        <source>Expires: </source>
        <translation>Expira: </translation>
    </message>
    <message id="invitefrom">
        <source> from: </source>
        <translation> de: </translation>
    </message>
    <message id="language">
        <source>Language</source>
        <translation>Idioma</translation>
    </message>
    <message id="lastconnectionlabel">
        <source>Last connection</source>
        <translation>Última conexão</translation>
    </message>
    <message id="lastsessionheader">
        <source>Last Connections</source>
        <translation>Últimas conexões</translation>
    </message>
    <message id="locallabel">
        <source>Local</source>
        <translation>Local</translation>
    </message>
    <message id="lockaftersession">
        <source>Lock screen after connection ends</source>
        <translation>Bloquear a tela ao terminar a conexão</translation>
    </message>
    <message id="lockscreen">
        <source>Lock screen</source>
        <translation>Bloquear tela</translation>
    </message>
    <message id="loggedas">
        <source>Logged in as</source>
        <translation>Conectado como</translation>
    </message>
    <message id="loginbutton">
        <source>Log in now</source>
        <translation>Entrar agora</translation>
    </message>
    <message id="logout">
        <source>Log out</source>
        <translation>Sair</translation>
    </message>
    <message id="monitorlabel">
        <source>Screen</source>
        <translation>Tela</translation>
    </message>
    <message id="namelabel">
        <source>Name</source>
        <translation>Nome</translation>
    </message>
    <message id="newversionlabel">
        <source>New version</source>
        <translation>Nova versão</translation>
    </message>
    <message id="nolabel">
        <source>no</source>
        <translation>não</translation>
    </message>
    <message id="notallowaddaddress">
        <source>Do not allow adding to address book</source>
        <translation>Não permitir adicionar ao catálogo de endereços</translation>
    </message>
    <message id="notallowed">
        <source>Not allowed</source>
        <translation>Não permitido</translation>
    </message>
    <message id="notconnected">
        <source>Not connected</source>
        <translation>Não conectado</translation>
    </message>
    <message id="noteslabel">
        <source>Notes</source>
        <translation>Notas</translation>
    </message>
    <message id="notlogged">
        <source>Not logged in</source>
        <translation>Não conectado</translation>
    </message>
    <message id="oklabel">
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message id="openchat">
        <source>Open chat</source>
        <translation>Abrir chat</translation>
    </message>
    <message id="openwinkey">
        <source>Show/hide Windows Start menu</source>
        <translation>Mostrar/ocultar o menu Iniciar do Windows</translation>
    </message>
    <message id="operationlabel">
        <source>Operation</source>
        <translation>Operação</translation>
    </message>
    <message id="operatorusername">
        <source>Operator/Master Username</source>
        <translation>Nome de usuário de operador/mestre</translation>
    </message>
    <message id="organizationlabel">
        <source>Organization</source>
        <translation>Organização</translation>
    </message>
    <message id="passwordcheck">
        <source>Warning, the passwords do not match</source>
        <translation>Atenção, as senhas não coincidem</translation>
    </message>
    <message id="passwordText">
        <source>Password</source>
        <translation>Senha</translation>
    </message>
    <message id="passwordtooshort">
        <source>Password must be at least 6 characters long</source>
        <translation>A senha deve ter pelo menos 6 caracteres</translation>
    </message>
    <message id="pastelabel">
        <source>Paste</source>
        <translation>Colar</translation>
    </message>
    <message id="pleasewaitlabel">
        <source>Please wait a moment...</source>
        <translation>Aguarde um momento...</translation>
    </message>
    <message id="progresslabel">
        <source>Progress</source>
        <translation>Progresso</translation>
    </message>
    <message id="quittraylabel">
        <source>Quit Talvion Remote</source>
        <translation>Sair do Talvion Remote</translation>
    </message>
    <message id="reboothost">
        <source>Restart the remote device</source>
        <translation>Reiniciar o dispositivo remoto</translation>
    </message>
    <message id="remotecommands">
        <source>Remote commands</source>
        <translation>Comandos remotos</translation>
    </message>
    <message id="remoteIDText">
        <source>Remote ID</source>
        <translation>ID remoto</translation>
    </message>
    <message id="remotelabel">
        <source>Remote control</source>
        <translation>Controle remoto</translation>
    </message>
    <message id="remove">
        <source>Remove</source>
        <translation>Remover</translation>
    </message>
    <message id="removeddevicefromtheaddressbook">
        <source>You have removed the device from the address book</source>
        <translation>Você removeu o dispositivo do catálogo de endereços</translation>
    </message>
    <message id="requestaccesslabel">
        <source>Request access</source>
        <translation>Solicitar acesso</translation>
    </message>
    <message id="retypecustompassword">
        <source>Re-enter custom password</source>
        <translation>Digite novamente a senha personalizada</translation>
    </message>
    <message id="runatload">
        <source>Run at startup</source>
        <translation>Executar ao iniciar</translation>
    </message>
    <message id="runshell">
        <source>Run shell</source>
        <translation>Executar shell</translation>
    </message>
    <message id="saveallbutton">
        <source>Save</source>
        <translation>Salvar</translation>
    </message>
    <message id="screenrecordingdesc">
        <source>1. Go to System Preferences → Privacy and select the 'Screen Recording' settings.
2. Click the '+' symbol to add an application.
3. Enter your password.
4. Select the Talvion Remote application from the 'Applications' folder.</source>
        <translation>1. Abra Preferências do Sistema → Privacidade e selecione as definições de 'Gravação de Tela'.
2. Clique no símbolo '+' para adicionar um aplicativo.
3. Digite sua senha.
4. Selecione o aplicativo Talvion Remote na pasta 'Aplicativos'.</translation>
    </message>
    <message id="screenrecordinglabel">
        <source>Screen recording</source>
        <translation>Gravação de tela</translation>
    </message>
    <message id="screenrecordingsubtitle">
        <source>Talvion Remote requires screen recording to fully show your screen to remote users.</source>
        <translation>O Talvion Remote precisa da gravação de tela para mostrar sua tela por completo aos usuários remotos.</translation>
    </message>
    <message id="security">
        <source>Security</source>
        <translation>Segurança</translation>
    </message>
    <message id="selectalllabel">
        <source>Select all</source>
        <translation>Selecionar tudo</translation>
    </message>
    <message id="sendinvites">
        <source>Send invitation</source>
        <translation>Enviar convite</translation>
    </message>
    <message id="sessioninvites">
        <source>Invitations</source>
        <translation>Convites</translation>
    </message>
    <message id="sessionlabel">
        <source>Session</source>
        <translation>Sessão</translation>
    </message>
    <message id="setpasswordlabel">
        <source>Set password</source>
        <translation>Definir senha</translation>
    </message>
    <message id="settingslabel">
        <source>Settings</source>
        <translation>Configurações</translation>
    </message>
    <message id="settingssaved">
        <source>Settings saved</source>
        <translation>Configurações salvas</translation>
    </message>
    <message id="showdesktop">
        <source>Show desktop</source>
        <translation>Mostrar área de trabalho</translation>
    </message>
    <message id="showdownloadslabel">
        <source>Show downloads</source>
        <translation>Mostrar downloads</translation>
    </message>
    <message id="showsecurityscreen">
        <source>Show security screen</source>
        <translation>Mostrar tela de segurança</translation>
    </message>
    <message id="showtraylabel">
        <source>Show Talvion Remote</source>
        <translation>Mostrar o Talvion Remote</translation>
    </message>
    <message id="sizelabel">
        <source>Size</source>
        <translation>Tamanho</translation>
    </message>
    <message id="skipinfo">
        <source>Skip info screen</source>
        <translation>Pular a tela de informações</translation>
    </message>
    <message id="splash1">
        <source>Free remote desktop software for remote support, remote access and working from home.</source>
        <translation>Software de área de trabalho remota gratuito para suporte remoto, acesso remoto e trabalho em casa.</translation>
    </message>
    <message id="splash2">
        <source>Talvion Remote is a simple and efficient solution for working from home. You can quickly organize a home office solution for your entire team. You can configure individual permissions and obtain detailed connection statistics.</source>
        <translation>O Talvion Remote é uma solução simples e eficiente para trabalhar em casa. Você pode organizar rapidamente o home office de toda a sua equipe. Você pode configurar permissões individuais e obter estatísticas detalhadas das conexões.</translation>
    </message>
    <message id="splash3">
        <source>With Talvion Remote you can establish connections to and from any device: Windows, macOS, iOS and Android. You have several advanced features to maximize your productivity and remote support services.</source>
        <translation>Com o Talvion Remote você pode estabelecer conexões de e para qualquer dispositivo: Windows, macOS, iOS e Android. Você conta com vários recursos avançados para maximizar sua produtividade e seus serviços de suporte remoto.</translation>
    </message>
    <message id="splash4">
        <source>Under Windows and macOS, you can install Talvion Remote as a service for unattended access. Create an address book with remote computers to provide remote support to your customers at any time.</source>
        <translation>No Windows e no macOS, você pode instalar o Talvion Remote como serviço para acesso não supervisionado. Crie um catálogo de endereços com computadores remotos para dar suporte remoto aos seus clientes a qualquer momento.</translation>
    </message>
    <message id="systemaccessgranted">
        <source>System access granted</source>
        <translation>Acesso ao sistema concedido</translation>
    </message>
    <message id="systemaccessnotgranted">
        <source>Missing or incomplete system access permissions</source>
        <translation>Permissões de acesso ao sistema ausentes ou incompletas</translation>
    </message>
    <message id="taskview">
        <source>Task View</source>
        <translation>Visão de Tarefas</translation>
    </message>
    <message id="tfadialogtitle">
        <source>Enable two-factor authentication</source>
        <translation>Ativar a autenticação de dois fatores</translation>
    </message>
    <message id="tfadisabled">
        <source>Two-factor authentication successfully disabled</source>
        <translation>Autenticação de dois fatores desativada com sucesso</translation>
    </message>
    <message id="tfaenabled">
        <source>Two-factor authentication successfully enabled</source>
        <translation>Autenticação de dois fatores ativada com sucesso</translation>
    </message>
    <message id="tfainvalid">
        <source>Authentication code error, please try again</source>
        <translation>Código de autenticação incorreto, tente novamente</translation>
    </message>
    <message id="tfanotenabled">
        <source>Two-factor authentication not enabled</source>
        <translation>Autenticação de dois fatores não ativada</translation>
    </message>
    <message id="tfatitle">
        <source>Enter the two-factor authentication code</source>
        <translation>Digite o código de autenticação de dois fatores</translation>
    </message>
    <message id="typeamessage">
        <source>Type a message</source>
        <translation>Digite uma mensagem</translation>
    </message>
    <message id="undolabel">
        <source>Undo</source>
        <translation>Desfazer</translation>
    </message>
    <message id="updatehost">
        <source>Update remote device</source>
        <translation>Atualizar o dispositivo remoto</translation>
    </message>
    <message id="version">
        <source>Version</source>
        <translation>Versão</translation>
    </message>
    <message id="wakelock">
        <source>Screen Wake Lock</source>
        <translation>Manter a tela ativa</translation>
    </message>
    <message id="wakelockdesc">
        <source>Keep the screen on while control is connected</source>
        <translation>Manter a tela ligada enquanto o controle estiver conectado</translation>
    </message>
    <message id="warninglabel">
        <source>Warning</source>
        <translation>Aviso</translation>
    </message>
    <message id="yeslabel">
        <source>Yes</source>
        <translation>Sim</translation>
    </message>
    <message id="yourid">
        <source>Your ID</source>
        <translation>Seu ID</translation>
    </message>
</context>
</TS>
