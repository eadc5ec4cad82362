/*
 * Holds the expected text of each receipt case as a raw string, compared in full with what the
 * builder returns. Inside these strings the spaces and line breaks are data: the text starts right
 * after the opening parenthesis, and centred lines keep the padding on their right. An editor that
 * strips trailing spaces would therefore break the comparison. The figures come from the sample
 * inputs and the fixed clock, so a change there has to be carried into the texts that use it.
 */
#pragma once

// Receipt bodies as they must come out, byte for byte (trailing spaces included).
namespace mesavo::test::golden {

// The items come to 13 + 49 + 78 + 17,50 = 157,50; with 15,75 for service and 2,00 off, the total
// is 171,25, and 100,00 paid leaves 71,25. Change is the 80,00 handed over less the 60,00 cash
// payment, not less the bill. An amount of 8 characters leaves 20 - 8 - 1 = 11 for its label, so
// "Servico (10%):" with 14 wraps.
inline const char* const kOrder20 = R"(    PEDIDO #007     
       Mesa 5       
  07/03/2025 13:40  
  Origem: Servidor  
--------------------
2x Coca-Cola
Lata        R$ 13,00
  obs: bem gelada
1x Pizza
Grande      R$ 49,00
  Tamanho: Grande
  1/2: Calabresa
  2/2: Mussarela
  Borda: Catupiry
2x X-Burger Especial
da Casa     R$ 78,00
  + 6x Bacon
  + 2x Queijo
  obs: sem cebola
0,35 kg Salada por
quilo       R$ 17,50
--------------------
Subtotal:  R$ 157,50
Servico
(10%):      R$ 15,75
Desconto:   -R$ 2,00
--------------------
  TOTAL: R$ 171,25  

Recebimentos:
Dinheiro    R$ 60,00
PIX         R$ 40,00
Dinheiro
recebido:   R$ 80,00
Troco:      R$ 20,00
 A COBRAR: R$ 71,25 

)";

// Same order as at 20 columns. The label now has 30 - 8 - 1 = 21 characters beside the amount: "2x
// Coca-Cola Lata" with 17 fits, while "0,35 kg Salada por quilo" with 24 sends its last word down.
inline const char* const kOrder30 = R"(         PEDIDO #007          
            Mesa 5            
       07/03/2025 13:40       
       Origem: Servidor       
------------------------------
2x Coca-Cola Lata     R$ 13,00
  obs: bem gelada
1x Pizza Grande       R$ 49,00
  Tamanho: Grande
  1/2: Calabresa
  2/2: Mussarela
  Borda: Catupiry
2x X-Burger Especial da
Casa                  R$ 78,00
  + 6x Bacon
  + 2x Queijo
  obs: sem cebola
0,35 kg Salada por
quilo                 R$ 17,50
------------------------------
Subtotal:            R$ 157,50
Servico (10%):        R$ 15,75
Desconto:             -R$ 2,00
------------------------------
       TOTAL: R$ 171,25       

Recebimentos:
Dinheiro              R$ 60,00
PIX                   R$ 40,00
Dinheiro recebido:    R$ 80,00
Troco:                R$ 20,00
      A COBRAR: R$ 71,25      

)";

// With 39 characters of room beside an 8-character amount no label wraps, so this text shows the
// plain order of the blocks. The 11 characters of the heading leave 37 spaces, 18 before and 19
// after.
inline const char* const kOrder48 = R"(                  PEDIDO #007                   
                     Mesa 5                     
                07/03/2025 13:40                
                Origem: Servidor                
------------------------------------------------
2x Coca-Cola Lata                       R$ 13,00
  obs: bem gelada
1x Pizza Grande                         R$ 49,00
  Tamanho: Grande
  1/2: Calabresa
  2/2: Mussarela
  Borda: Catupiry
2x X-Burger Especial da Casa            R$ 78,00
  + 6x Bacon
  + 2x Queijo
  obs: sem cebola
0,35 kg Salada por quilo                R$ 17,50
------------------------------------------------
Subtotal:                              R$ 157,50
Servico (10%):                          R$ 15,75
Desconto:                               -R$ 2,00
------------------------------------------------
                TOTAL: R$ 171,25                

Recebimentos:
Dinheiro                                R$ 60,00
PIX                                     R$ 40,00
Dinheiro recebido:                      R$ 80,00
Troco:                                  R$ 20,00
               A COBRAR: R$ 71,25               

)";

// The fee joins the total, 6,50 + 8,00 = 14,50, and the equal payment turns the amount to collect
// into "PEDIDO PAGO". The stored method "credito" prints under its full name. The address runs
// past 30 columns because the builder wraps labels that stand before amounts, not this line.
inline const char* const kPaidDeliveryOrder30 = R"(         PEDIDO #012          
         Delivery Ana         
       07/03/2025 19:02       
       Origem: Caixa 1        
------------------------------
1x Coca-Cola Lata      R$ 6,50
------------------------------
Subtotal:              R$ 6,50
Entrega:               R$ 8,00
Endereco: Rua das Flores, 123 - Centro, perto da padaria
------------------------------
       TOTAL: R$ 14,50        

Recebimentos:
Cartão de Crédito     R$ 14,50
         PEDIDO PAGO          

)";

// The ticket carries the time of the fixed clock, 14:05, where the receipt of the same order shows
// 13:40. Only the two items with a different sent quantity get an "ATUALIZAÇÃO" line. The count at
// the foot is of item lines, 4, not of units, and an empty line closes each item.
inline const char* const kKitchenTicket30 = R"(         VIA COZINHA          
         PEDIDO #007          
            Mesa 5            
       07/03/2025 14:05       
------------------------------
2x Coca-Cola Lata
  ATUALIZAÇÃO: antes 1x, agora 2x
  obs: bem gelada

1x Pizza Grande
  Tamanho: Grande
  1/2: Calabresa
  2/2: Mussarela
  Borda: Catupiry

2x X-Burger Especial da Casa
  + 6x Bacon
  + 2x Queijo
  obs: sem cebola

0,35 kg Salada por quilo
  ATUALIZAÇÃO: antes 0,5 kg, agora 0,35 kg

------------------------------
      ITENS PENDENTES: 4      

)";

// The same items as on the kitchen ticket, without the update lines and with "REIMPRESSÃO" under
// the heading. Item names longer than 20 characters stay on one line, since no amount follows them
// here.
inline const char* const kBeveragesReprint20 = R"(    VIA BEBIDAS     
    REIMPRESSÃO     
    PEDIDO #007     
       Mesa 5       
  07/03/2025 14:05  
--------------------
2x Coca-Cola Lata
  obs: bem gelada

1x Pizza Grande
  Tamanho: Grande
  1/2: Calabresa
  2/2: Mussarela
  Borda: Catupiry

2x X-Burger Especial da Casa
  + 6x Bacon
  + 2x Queijo
  obs: sem cebola

0,35 kg Salada por quilo

--------------------
 ITENS PENDENTES: 4 

)";

// The methods are sorted by name in both blocks, although the input lists PIX first. Expected cash
// is 100 + 140 + 50 - 30 = 260, and the difference is declared less expected, so a shortage is
// negative: 250 - 260 = -10. The notes print trimmed, the one on a movement with an indent of two.
inline const char* const kCashReport48 = R"(         RELATÓRIO DE CAIXA - DETALHADO         
              Sessão: cs-20250307               
                07/03/2025 14:05                
------------------------------------------------
Total vendido:                         R$ 380,50
Total recebido (todas as formas):      R$ 350,50
Pendências:                             R$ 30,00
------------------------------------------------
CONFERÊNCIA DE CAIXA
Valor inicial:                         R$ 100,00
Total recebido (todas as formas):      R$ 350,50
  Cartão de Crédito:                    R$ 90,50
  Dinheiro:                            R$ 140,00
  PIX:                                 R$ 120,00
Recebido em dinheiro:                  R$ 140,00
Suprimentos:                            R$ 50,00
Sangrias:                               R$ 30,00
Valor esperado no caixa:               R$ 260,00
Valor declarado no caixa:              R$ 250,00
Diferenca:                             -R$ 10,00
------------------------------------------------
Movimentos do caixa
09:15 Suprimento:                       R$ 50,00
  moedas
16:00 Sangria:                          R$ 30,00
------------------------------------------------
Nota de fechamento:
Troco conferido
------------------------------------------------
RECEBIMENTOS POR MÉTODO
Cartão de Crédito                       R$ 90,50
Dinheiro                               R$ 140,00
PIX                                    R$ 120,00
------------------------------------------------
ITENS VENDIDOS
Pizza Grande - 3                       R$ 147,00
Salada por quilo - 1,2 kg               R$ 60,00
Brinde - 1                               R$ 0,00

)";

// The title has exactly 30 characters, so centring adds nothing. A 9-character amount leaves 20
// for the label, which is why "Recebido em dinheiro:" with 21 wraps while "  Cartão de Crédito:"
// with 20 fits beside its 8-character amount.
inline const char* const kCashReport30 = R"(RELATÓRIO DE CAIXA - DETALHADO
     Sessão: cs-20250307      
       07/03/2025 14:05       
------------------------------
Total vendido:       R$ 380,50
Total recebido (todas as
formas):             R$ 350,50
Pendências:           R$ 30,00
------------------------------
CONFERÊNCIA DE CAIXA
Valor inicial:       R$ 100,00
Total recebido (todas as
formas):             R$ 350,50
  Cartão de Crédito:  R$ 90,50
  Dinheiro:          R$ 140,00
  PIX:               R$ 120,00
Recebido em
dinheiro:            R$ 140,00
Suprimentos:          R$ 50,00
Sangrias:             R$ 30,00
Valor esperado no
caixa:               R$ 260,00
Valor declarado no
caixa:               R$ 250,00
Diferenca:           -R$ 10,00
------------------------------
Movimentos do caixa
09:15 Suprimento:     R$ 50,00
  moedas
16:00 Sangria:        R$ 30,00
------------------------------
Nota de fechamento:
Troco conferido
------------------------------
RECEBIMENTOS POR MÉTODO
Cartão de Crédito     R$ 90,50
Dinheiro             R$ 140,00
PIX                  R$ 120,00
------------------------------
ITENS VENDIDOS
Pizza Grande - 3     R$ 147,00
Salada por quilo - 1,2
kg                    R$ 60,00
Brinde - 1             R$ 0,00

)";

// "Resumo parcial" appears because the summary's day is the day of the fixed clock. Unlike the
// cash report, the methods keep the order of the input, PIX before Dinheiro. The order counts are
// plain lines and are not aligned to the right edge.
inline const char* const kDailySummary30 = R"(   Resumo diário gerencial    
          07/03/2025          
        Resumo parcial        
------------------------------
Vendas             R$ 1.520,40
Recebido           R$ 1.400,00
Pendências           R$ 120,40
Ticket Médio          R$ 50,68
Pedidos criados: 30
Pedidos fechados: 28
Pedidos pendentes: 2
------------------------------
Conferência dos caixas
Valor inicial        R$ 100,00
Suprimentos           R$ 50,00
Sangrias              R$ 30,00
Valor esperado no
caixa                R$ 720,00
Dinheiro contado     R$ 715,00
Diferença             -R$ 5,00
------------------------------
Métodos de Pagamento
PIX                  R$ 800,00
Dinheiro             R$ 600,00
------------------------------
Top Produtos
Pizza Grande         R$ 490,00
Coca-Cola Lata       R$ 130,00

)";

// The net result is fees less courier costs: 19 - 10 = 9 for the whole period and 14 - 10 = 4 for
// the one courier. The delivery without a courier counts in the totals but gets no block of its
// own. The period shows dates only, although the range ends at 23:59.
inline const char* const kCourierReport20 = R"(Entregas por motoboy
01/03/25 - 07/03/25 
--------------------
Entregas: 3
Sem motoboy: 1
Total dos
pedidos    R$ 135,50
Taxas
cobradas    R$ 19,00
Custos dos
motoboys    R$ 10,00
Resultado
líquido      R$ 9,00
--------------------
Carlos: 2
Custos dos
motoboys    R$ 10,00
Resultado
líquido      R$ 4,00

)";

// The payments "dinheiro" 30 and "cash" 20 are one method under two names and merge into 50,00.
// The rest, 74,50 - 50,00 = 24,50, is asked for as a difference, still under the heading "PAGO".
inline const char* const kDeliveryReceipt30 = R"(     PEDIDO PARA ENTREGA      
         PEDIDO #012          
         Pedido: Ana          
       07/03/2025 14:05       
------------------------------
CLIENTE
Ana Souza
Tel: (11) 98888-7777
------------------------------
ENDEREÇO
Rua das Flores, 123 - Centro
------------------------------
ITENS
1 x Pizza Grande
0,35 kg Salada
2 x Item
------------------------------
Total:                R$ 74,50
------------------------------
PAGO
Dinheiro              R$ 50,00
Cobrar diferença:     R$ 24,50

)";

// One payment covers the total, so the line with the difference gives way to the centred notice
// not to charge the customer.
inline const char* const kDeliveryReceiptPaid48 = R"(              PEDIDO PARA ENTREGA               
                  PEDIDO #012                   
                  Pedido: Ana                   
                07/03/2025 14:05                
------------------------------------------------
CLIENTE
Ana Souza
Tel: (11) 98888-7777
------------------------------------------------
ENDEREÇO
Rua das Flores, 123 - Centro
------------------------------------------------
ITENS
1 x Pizza Grande
0,35 kg Salada
2 x Item
------------------------------------------------
Total:                                  R$ 74,50
------------------------------------------------
PAGO
PIX                                     R$ 74,50
             NÃO COBRAR DO CLIENTE              

)";

// Without an order number or phone their lines vanish, leaving no gap. With no payment that counts
// there is no "PAGO" heading, and "Cobrar:" asks for the whole 74,50. The address is longer than
// 20 columns and stays whole.
inline const char* const kDeliveryReceiptUnpaid20 = R"(PEDIDO PARA ENTREGA 
    Pedido: Ana     
  07/03/2025 14:05  
--------------------
CLIENTE
Ana Souza
--------------------
ENDEREÇO
Rua das Flores, 123 - Centro
--------------------
ITENS
1 x Pizza Grande
0,35 kg Salada
2 x Item
--------------------
Total:      R$ 74,50
--------------------
Cobrar:     R$ 74,50

)";

// The long sentence is neither centred nor wrapped at 20 columns. This body ends with a single
// line break, without the empty line that closes the other receipts except the legacy order.
inline const char* const kTestPage20 = R"( TESTE DE IMPRESSAO 
Se voce le isto, a impressora esta OK.
  07/03/2025 14:05  
)";

// The date is the order's own, not the clock's. Lines show quantity times unit price, 2 x 5,50 =
// 11,00, and the text stops right after the total, with no empty line.
inline const char* const kLegacyOrder30 = R"(            PEDIDO            
Cliente: Mesa 2
Data: 24/12/2024 20:30
------------------------------
2x Refrigerante       R$ 11,00
1x Lasanha            R$ 32,00
------------------------------
       TOTAL: R$ 43,00        
)";

} // namespace mesavo::test::golden
